// The output the user picks is kept as the output itself, beside the number
// main.tmp stores: picked in the Soundcard window, kept at the exit, given to
// the sound library at the next start, and shown by Options whatever the list
// of outputs has become. And the sound library is the whole program's: no
// window's close but the exit's closes it.
#include "app/frmselectcard.h"
#include "app/statefiles.h"
#include "appearance/FRMOPTIONS.h"
#include "effects/frmeffects.h"
#include "mainwindow_fixture.h"
#include "platform/sound/output.h"
#include "platform/sound/soundlibrary.h"
#include "support/polling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace ovalis;
using ovalis::testing::within;

namespace {

using Names = std::vector<std::string>;
using namespace std::chrono_literals;

// The outputs a system lists, each of which opens and plays (a thread asks for
// a period every 20 ms) until held; counts the devices closed.
class ListedOutputs final : public sound::OutputDevices {
public:
    explicit ListedOutputs(Names names) : m_names(std::move(names)) {}
    ~ListedOutputs() override { stopPlayer(); }

    bool start(bool, std::string&) override { return true; }
    Names names() override {
        std::lock_guard lock(m_mutex);
        return m_names;
    }
    unsigned open(const std::string& name, int, int frames, Render render, void* user,
                  std::string& error) override {
        std::lock_guard lock(m_mutex);
        if (!name.empty() && std::find(m_names.begin(), m_names.end(), name) == m_names.end()) {
            error = "not there";
            return 0;
        }
        m_render = render;
        m_user = user;
        m_frames = frames;
        return ++m_next;
    }
    void play(unsigned) override {
        stopPlayer();
        m_playing = true;
        m_player = std::thread([this] {
            std::vector<float> buffer(std::size_t(2 * m_frames));
            while (m_playing) {
                m_render(m_user, buffer.data(), m_frames);
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    void hold(unsigned) override { stopPlayer(); }
    bool lost(unsigned) override { return false; }
    void close(unsigned) override {
        stopPlayer();
        ++m_closed;
    }

    int closed() const { return m_closed; }

private:
    void stopPlayer() {
        m_playing = false;
        if (m_player.joinable()) m_player.join();
    }

    std::mutex m_mutex;
    Names m_names;
    Render m_render = nullptr;
    void* m_user = nullptr;
    int m_frames = 0;
    unsigned m_next = 0;
    std::atomic<bool> m_playing{false};
    std::thread m_player;
    std::atomic<int> m_closed{0};
};

// The main window up, its sound library playing in real time through `outputs`.
void startOn(test::MainWindowFixture& run, const std::shared_ptr<ListedOutputs>& outputs) {
    run.t.sound().SetOutput(FSOUND_OUTPUT_AUTODETECT);
    run.t.sound().setOutputDevices(outputs);
    run.main();
}

// The next start on the same program folder and settings.
struct NextRun {
    explicit NextRun(test::MainWindowFixture& before)
        : t(before.t.root(), mainProgramTitle(), mainProgramExeName()) {}
    test::TestProgram t;
    Forms f() { return Forms(t.program()); }
};

TEST(OutputPick, TheNameIsReadOnlyBesideTheNumberItWasKeptWith) {
    test::TestProgram t;
    SettingsStore& s = t.settings();
    EXPECT_EQ(readOutputName(s, "ovalis6", 2), ""); // nothing kept
    storeOutputName(s, "ovalis6", 2, "Headset");
    EXPECT_EQ(readOutputName(s, "ovalis6", 2), "Headset");
    EXPECT_EQ(readOutputName(s, "ovalis6", 1), ""); // another number: not its name
    EXPECT_EQ(s.GetSetting("ovalis6", "options", "sound output driver"), "2");

    // A number that is no number keeps no name.
    s.SaveSetting("ovalis6", "Options", "Sound Output Driver", "two");
    EXPECT_EQ(readOutputName(s, "ovalis6", 2), "");
    s.SaveSetting("ovalis6", "Options", "Sound Output Driver", " 2 ");
    EXPECT_EQ(readOutputName(s, "ovalis6", 2), "Headset");

    // No name: none kept, nor the number it stood beside.
    storeOutputName(s, "ovalis6", 2, "");
    EXPECT_EQ(readOutputName(s, "ovalis6", 2), "");
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "Sound Output", "<none>"), "<none>");
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "Sound Output Driver", "<none>"), "<none>");
}

// Picked as "Headset" (2 of "Default output, Speakers, Headset, No sound"):
// main.tmp keeps 2 in its layout, and the name goes beside it. At the
// next start with only Headset listed, 2 would name "No sound": the library
// plays Headset, Options says so, and the exit keeps the pick as it was.
TEST(OutputPick, APickedOutputIsKeptByNameAndPlaysAtTheNextStart) {
    test::MainWindowFixture run;
    startOn(run, std::make_shared<ListedOutputs>(Names{"Speakers", "Headset"}));
    SoundLibrary& sound = run.t.sound();
    ASSERT_TRUE(within(10s, [&] { return sound.GetNumDrivers() == 4; }));
    frmselectcard& card = run.f().frmselectcard();
    card.Timer1_Timer();
    ASSERT_EQ(card.Combo4.ListCount(), 4);
    EXPECT_EQ(card.Combo4.itemText(2), "Headset");
    card.Combo4.setCurrentIndex(2);
    run.t.dialogs().answerMsgBox(vbOK);
    card.xpbs1_Click();
    EXPECT_EQ(run.v().SoundDriverIndex, 2);
    EXPECT_EQ(run.v().SoundOutputName, "Headset");
    EXPECT_EQ(run.f().FRMOPTIONS().Label5.Caption(), "Headset");
    run.main().xpbs25_Click();
    EXPECT_TRUE(run.t.readFile("main.tmp").endsWith(",2\r\n")) << run.t.readFile("main.tmp").toStdString();
    EXPECT_EQ(readOutputName(run.t.settings(), "ovalis6", 2), "Headset");

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        NextRun next(run);
        next.t.sound().SetOutput(FSOUND_OUTPUT_AUTODETECT);
        next.t.sound().setOutputDevices(std::make_shared<ListedOutputs>(Names{"Headset"}));
        next.f().frmmain();
        EXPECT_EQ(values(next.t.program()).SoundDriverIndex, 2);
        EXPECT_TRUE(within(10s, [&] { return next.t.sound().activeDriverName() == "Headset"; }))
            << next.t.sound().activeDriverName();
        EXPECT_EQ(next.f().FRMOPTIONS().Label5.Caption(), "Headset");
        next.f().frmmain().xpbs25_Click();
        EXPECT_TRUE(next.t.readFile("main.tmp").endsWith(",2\r\n"));
        EXPECT_EQ(readOutputName(next.t.settings(), "ovalis6", 2), "Headset");
    }
}

// A main.tmp already on disk holds the number alone: it is read against
// the list of outputs by position, and once it has named an output of a
// list with outputs in it, that output is kept by name from then on. The
// number is written back as it was read.
TEST(OutputPick, ANumberWithNoNameBesideItIsKeptAsTheOutputItNamed) {
    test::MainWindowFixture run;
    const QByteArray stored = "\"False\",\"Rain\",50,50,\"default\",\"default.jpg\",\"Default\",2\r\n";
    run.t.writeFile("main.tmp", stored);
    startOn(run, std::make_shared<ListedOutputs>(Names{"Speakers", "Headset"}));
    ASSERT_TRUE(within(10s, [&] { return run.t.sound().activeDriverName() == "Headset"; }))
        << run.t.sound().activeDriverName();
    EXPECT_EQ(run.f().FRMOPTIONS().Label5.Caption(), "Headset");
    run.main().xpbs25_Click();
    EXPECT_TRUE(run.t.readFile("main.tmp").endsWith(",2\r\n")) << run.t.readFile("main.tmp").toStdString();
    EXPECT_EQ(readOutputName(run.t.settings(), "ovalis6", 2), "Headset");

    // Listed first now: the number would name Speakers.
    NextRun next(run);
    next.t.sound().SetOutput(FSOUND_OUTPUT_AUTODETECT);
    next.t.sound().setOutputDevices(std::make_shared<ListedOutputs>(Names{"Headset", "Speakers"}));
    next.f().frmmain();
    EXPECT_TRUE(within(10s, [&] { return next.t.sound().activeDriverName() == "Headset"; }))
        << next.t.sound().activeDriverName();
    next.f().frmmain().xpbs25_Click();
}

// The window manager's close of the Effects window (Alt+F4, its close box)
// unloads it; the sound plays on, and so through other windows' closes.
// The exit closes the library, and its output, once.
TEST(SoundLibraryOwner, OnlyTheExitClosesTheSound) {
    test::MainWindowFixture run;
    auto outputs = std::make_shared<ListedOutputs>(Names{"Speakers"});
    startOn(run, outputs);
    SoundLibrary& sound = run.t.sound();
    ASSERT_TRUE(within(10s, [&] { return sound.activeDriverName() == "Default output"; }));
    run.writeTone(1);
    const int loop = sound.PlaySound(
        FSOUND_FREE, sound.Sample_Load(FSOUND_FREE, (run.t.folder() + "/bin/1.isz").toStdString(),
                                       FSOUND_LOOP_NORMAL, 0, 0));
    ASSERT_GT(loop, 0);
    const auto playsOn = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_GT(sound.mixRate(), 0);
        EXPECT_TRUE(sound.IsPlaying(loop));
        EXPECT_EQ(sound.activeDriverName(), "Default output");
        EXPECT_EQ(outputs->closed(), 0);
    };

    Forms f = run.f();
    frmeffects& effects = f.frmeffects();
    effects.Show();
    effects.close(); // a close event, as the window manager sends it
    EXPECT_FALSE(f.isLoaded("frmeffects"));
    playsOn("the Effects window's close");

    // Windows of every kind: pages, players, the alarm, options, schemes.
    for (const char* name : {"frmback", "frmrandommain", "frmcustom", "frmmainmp3", "frmremote2", "Alarm",
                             "FRMOPTIONS", "frmDemo"}) {
        Form* form = run.t.program().registry().find(QString::fromLatin1(name));
        ASSERT_NE(form, nullptr) << name;
        form->close();
        playsOn(name);
    }

    run.main().xpbs25_Click();
    EXPECT_EQ(sound.mixRate(), 0);
    EXPECT_FALSE(sound.IsPlaying(loop));
    EXPECT_EQ(outputs->closed(), 1);
}

} // namespace
