// The start of the program: the system check on a first start, the flag that
// skips it afterwards, the splash handing over to the main window, and the
// output-driver window.
#include "app/STARTUP.h"
#include "app/forms.h"
#include "app/frmLauncher.h"
#include "app/frmmain.h"
#include "app/frmselectcard.h"
#include "app/programinfo.h"
#include "app/programvalues.h"
#include "appearance/FRMOPTIONS.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/smalldisk.h"
#include "platform/testing/testprogram.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <sys/mount.h>
#include <thread>

using namespace ovalis;

namespace {

struct Launch : ::testing::Test {
    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    Forms f{t.program()};
    QString flag() { return t.settings().GetSetting("ovalis6", "Options", "Show Tips at Start2", "absent"); }
};

TEST_F(Launch, FirstStartChecksThenLaunchRecordsTheFlagAndHandsOver) {
    frmLauncher& check = f.frmLauncher();
    EXPECT_TRUE(check.isVisible());
    EXPECT_EQ(check.lblReq.Caption(), "DirectX Version Required: 7");
    EXPECT_TRUE(check.Command2.isEnabled());
    EXPECT_FALSE(check.Command3.isEnabled());

    check.Command2_Click();
    EXPECT_EQ(flag(), "1");
    EXPECT_FALSE(f.isLoaded("frmLauncher"));
    ASSERT_TRUE(f.isLoaded("STARTUP"));
    EXPECT_TRUE(f.STARTUP().isVisible());

    f.STARTUP().Timer1_Timer();
    EXPECT_TRUE(f.frmmain().isVisible());
    EXPECT_FALSE(f.STARTUP().isVisible()); // hidden by the start-up, still loaded
    EXPECT_FALSE(f.STARTUP().Timer1.Enabled());
}

TEST_F(Launch, TheSplashIsShownEvenWhenItsTickIsDueBeforeItAppears) {
    // Qt runs the events waiting when a splash window is shown, so that it appears at once; a tick already
    // due by then (a slow load, a busy machine) must not hand over inside that show and leave the splash
    // hidden behind it.
    f.frmLauncher();
    STARTUP& splash = f.STARTUP();
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * splash.Timer1.Interval()));
    splash.Show();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_FALSE(f.isLoaded("frmmain"));
    EXPECT_TRUE(splash.Timer1.running());

    QElapsedTimer waited;
    waited.start();
    while (!f.isLoaded("frmmain") && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(f.isLoaded("frmmain"));
    EXPECT_TRUE(f.frmmain().isVisible());
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(Launch, TheFlagSkipsTheCheckUnseen) {
    struct Case {
        const char* stored;
        bool skips;
    };
    for (const Case c : {Case{"1", true}, Case{"0", false}, Case{"yes", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        test::TestProgram p(mainProgramTitle(), mainProgramExeName());
        if (c.stored) p.settings().SaveSetting("ovalis6", "Options", "Show Tips at Start2", c.stored);
        Forms pf(p.program());
        frmLauncher& check = pf.frmLauncher();
        EXPECT_EQ(pf.isLoaded("frmLauncher"), !c.skips);
        EXPECT_EQ(pf.isLoaded("STARTUP"), c.skips);
        if (!c.skips) {
            EXPECT_TRUE(check.isVisible());
        }
    }
}

TEST_F(Launch, SettingsFilesThatCannotBeReadLockNoOneOutAndStayAsTheyWere) {
    // Both files of the store grown past what it reads (2 MB), as data
    // appended to them would.
    const QString folder = t.settingsFolder() + u'/';
    const QStringList files = {folder + "ovalis6.ini", folder + "Sonmiraovalis6.0.ini"};
    const QByteArray contents = "[Options]\r\nShow Tips at Start2=1\r\n" + QByteArray(2 << 20, '\0');
    for (const QString& file : files) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }

    t.dialogs().answerMsgBox(vbOK);
    frmLauncher& check = f.frmLauncher();
    EXPECT_TRUE(check.isVisible()) << "the flag in the refused file is not taken";
    check.Command2_Click();
    EXPECT_FALSE(f.isLoaded("frmLauncher"));
    ASSERT_TRUE(f.isLoaded("STARTUP"));
    EXPECT_EQ(flag(), "1") << "kept for the run";

    t.dialogs().answerMsgBox(vbOK);
    f.STARTUP().Timer1_Timer();
    EXPECT_TRUE(f.frmmain().isVisible());
    f.frmmain().xpbs10.onClick(); // the scheduler: a place to store
    f.frmmain().xpbs25_Click();
    EXPECT_NE(t.settings().GetSetting(mainProgramTitle(), "Settings26", "MainLeft", "none"), "none")
        << "the exit's saves are kept for the run";

    // Each file is named once, with why, and left as it was.
    const auto& calls = t.dialogs().calls();
    ASSERT_EQ(calls.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[qsizetype(i)].toStdString());
        EXPECT_TRUE(
            calls[i].prompt.contains(files[qsizetype(i)] + " is damaged: it is far larger than it can be"))
            << calls[i].prompt.toStdString();
        QFile f(files[qsizetype(i)]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == contents);
    }
}

// The files of a folder, by name, with what they hold.
std::map<QString, QByteArray> filesOf(const QString& folder) {
    std::map<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(info.filePath());
        files[info.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

// A first start whose settings cannot be saved: "Launch Program" goes on to
// the main window all the same, the user is told once why, the run keeps the
// flag in memory, and the files the settings folder held stay as they were.
// `mayChange`: files the run may write (where only another file is damaged).
void launchesWithoutSavingSettings(test::TestProgram& t, const QString& why,
                                   const QStringList& mayChange = {}) {
    Forms f(t.program());
    auto before = filesOf(t.settingsFolder());
    t.dialogs().answerMsgBox(vbOK);
    frmLauncher& check = f.frmLauncher();
    ASSERT_TRUE(check.isVisible());
    check.Command2_Click();
    EXPECT_FALSE(f.isLoaded("frmLauncher"));
    ASSERT_TRUE(f.isLoaded("STARTUP"));
    f.STARTUP().Timer1_Timer();
    EXPECT_TRUE(f.frmmain().isVisible());
    t.settings().flush(); // as its timer would
    EXPECT_EQ(t.settings().GetSetting("ovalis6", "Options", "Show Tips at Start2"), "1")
        << "kept for the run";
    f.frmmain().xpbs25_Click();

    const auto& calls = t.dialogs().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].prompt.startsWith("Your settings cannot be saved.\n\n"))
        << calls[0].prompt.toStdString();
    EXPECT_TRUE(calls[0].prompt.contains(why)) << calls[0].prompt.toStdString();
    auto after = filesOf(t.settingsFolder());
    for (const QString& name : mayChange) {
        after.erase(name);
        before.erase(name);
    }
    EXPECT_TRUE(after == before) << "the settings folder changed";
}

// Bytes made by a fixed generator, as many as asked; `zeros`: with zero bytes among them, else none.
QByteArray randomBytes(qsizetype size, bool zeros) {
    QByteArray random(size, '\0');
    std::mt19937 generator(59);
    for (char& byte : random) {
        byte = char(generator());
        if (!zeros && byte == 0) byte = 1;
    }
    return random;
}

// An options file of valid lines, without the flag, `size` bytes long.
QByteArray linesOfSize(qsizetype size) {
    QByteArray lines = "[Other]\n";
    for (int i = 0; lines.size() < size - 200; ++i)
        lines += QStringLiteral("Key of no use %1=a value that nothing reads\n").arg(i).toUtf8();
    return lines + ';' + QByteArray(size - lines.size() - 2, 'x') + '\n';
}

// Stand-ins for a read-only folder and a full disk, a real damaged options
// file (1,040,000 random bytes, under the limit the store reads), and options
// files a line short of that limit, where the flag does not fit.
TEST(LaunchWithoutSavedSettings, ReadOnlyFullDamagedOrFull) {
    // A line short of the limit.
    const qsizetype nearLimit = IniSettingsStore::kMaxFileBytes - 16;
    struct Case {
        const char* what;
        int error;          // saves in the settings folder fail with it
        QByteArray options; // what the options file holds; empty: there is none
        const char* why;
    };
    const Case cases[] = {
        {"read-only", EROFS, {}, "/ovalis6.ini: Read-only file system"},
        {"disk full", ENOSPC, {}, "/ovalis6.ini: No space left on device"},
        {"damaged", 0, randomBytes(1040000, true), "/ovalis6.ini is damaged"},
        {"file full, in lines", 0, linesOfSize(nearLimit),
         "/ovalis6.ini: the settings would be larger than 1024 KB"},
        {"file full, text without a zero byte", 0, randomBytes(nearLimit, false),
         "/ovalis6.ini: the settings would be larger than 1024 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
        const QString folder = t.settingsFolder();
        QFile places(folder + "/Sonmiraovalis6.0.ini");
        ASSERT_TRUE(places.open(QIODevice::WriteOnly));
        places.write("[Settings26]\nMainleft=300\nMaintop=200\n\n");
        places.close();
        if (!c.options.isEmpty()) {
            QFile options(folder + "/ovalis6.ini");
            ASSERT_TRUE(options.open(QIODevice::WriteOnly));
            options.write(c.options);
        }
        setSaveFailureForTesting([&](const QString& path) { return path.startsWith(folder) ? c.error : 0; });
        launchesWithoutSavingSettings(t, folder + c.why,
                                      c.error ? QStringList{} : QStringList{"Sonmiraovalis6.0.ini"});
        setSaveFailureForTesting({});
    }
}

// The same on a real read-only folder and a real full file system: a small
// file system of the test's own, mounted in a private namespace (it goes
// with the child process that runs there, however that ends) over the
// settings folder. Where the machine allows no such namespace, skipped.
TEST(LaunchWithoutSavedSettings, OnARealReadOnlyFolderAndFullDisk) {
    for (const char* child :
         {"LaunchWithoutSavedSettings.ReadOnlyChild", "LaunchWithoutSavedSettings.FullChild"}) {
        SCOPED_TRACE(child);
        const test::SmallDiskRun run = test::runOnSmallDisk(QString::fromLatin1(child), QStringLiteral("1m"));
        if (!run.ran) GTEST_SKIP() << "no private file system here: " << run.output.toStdString();
        EXPECT_TRUE(run.passed) << run.output.toStdString();
    }
}

// In the child: the small file system over the settings folder, holding the
// places of the windows and options without the flag.
void mountSettingsFolder(test::TestProgram& t) {
    const QByteArray disk = QFile::encodeName(test::smallDiskFolder());
    const QByteArray folder = QFile::encodeName(t.settingsFolder());
    ASSERT_EQ(::mount(disk.constData(), folder.constData(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    const QString places = t.settingsFolder() + "/Sonmiraovalis6.0.ini";
    saveFile(places, "[Settings26]\nMainleft=300\nMaintop=200\n\n");
    saveFile(t.settingsFolder() + "/ovalis6.ini", "[Options]\nSupport Address=help@example.org\n");
}

TEST(LaunchWithoutSavedSettings, ReadOnlyChild) {
    if (test::smallDiskFolder().isEmpty()) GTEST_SKIP() << "runs inside OnARealReadOnlyFolderAndFullDisk";
    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    mountSettingsFolder(t);
    const QByteArray folder = QFile::encodeName(t.settingsFolder());
    ASSERT_EQ(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    launchesWithoutSavingSettings(t, t.settingsFolder() + "/ovalis6.ini: Read-only file system");
}

TEST(LaunchWithoutSavedSettings, FullChild) {
    if (test::smallDiskFolder().isEmpty()) GTEST_SKIP() << "runs inside OnARealReadOnlyFolderAndFullDisk";
    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    mountSettingsFolder(t);
    QFile filler(test::smallDiskFolder() + "/.filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(1024, 'f');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    launchesWithoutSavingSettings(t, t.settingsFolder() + "/ovalis6.ini: No space left on device");
}

TEST_F(Launch, CloseEndsWithoutTheFlag) {
    bool ended = false;
    t.program().registry().onLastUnloaded = [&] { ended = true; };
    f.frmLauncher().chameleonbutton1_Click();
    EXPECT_TRUE(ended);
    EXPECT_EQ(flag(), "absent");
}

TEST_F(Launch, DirectXVersionDecidesTheButtons) {
    struct Case {
        qint32 version, revision;
        const char* shown;
        bool passes;
    };
    const Case cases[] = {{0x00040007, 700, "DirectX Version Installed: 7.0", true},
                          {0x00040006, 600, "DirectX Version Installed: 6.0", false},
                          {0x00040009, 904, "DirectX Version Installed: 9.4", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        test::TestProgram p(mainProgramTitle(), mainProgramExeName());
        p.program().directX().version = c.version;
        p.program().directX().revision = c.revision;
        frmLauncher& check = forms(p.program()).frmLauncher();
        EXPECT_EQ(check.lblGot.Caption(), c.shown);
        EXPECT_EQ(check.Command2.isEnabled(), c.passes);
        EXPECT_EQ(check.Command3.isEnabled(), !c.passes);
        EXPECT_EQ(check.lblwarning.isVisibleTo(&check), !c.passes);
        EXPECT_EQ(check.Label1.isVisibleTo(&check), c.passes);
    }
}

TEST_F(Launch, GetDirectXOpensTheConfiguredPage) {
    t.program().directX().version = 0x00040005;
    frmLauncher& check = f.frmLauncher();
    t.dialogs().answerMsgBox(vbOK);
    check.Command3_Click(); // no address set: said, nothing opened
    EXPECT_TRUE(t.shell().opened.isEmpty());
    EXPECT_EQ(t.dialogs().calls().size(), 1u);

    t.settings().SaveSetting("ovalis6", "Options", "DirectX Page", "https://example.org/updatedfiles.htm");
    check.Command3_Click();
    EXPECT_EQ(t.shell().opened, QStringList{"https://example.org/updatedfiles.htm"});
    EXPECT_TRUE(check.isVisible());
}

TEST_F(Launch, DriverWindowListsTheDriversAndApplyStoresTheNumber) {
    frmselectcard& card = f.frmselectcard();
    EXPECT_TRUE(card.Timer1.Enabled());
    card.Timer1_Timer();
    SoundLibrary& sound = t.sound();
    const int drivers = sound.GetNumDrivers();
    ASSERT_GE(drivers, 1);
    ASSERT_EQ(card.Combo4.ListCount(), drivers); // none is called "Primary Sound Driver"
    // The last driver is the silent one, always there.
    EXPECT_EQ(card.Combo4.itemText(drivers - 1), CStringToString(sound.GetDriverName(drivers - 1)));
    EXPECT_FALSE(card.Timer1.Enabled());

    card.chameleonbutton1_Click(); // Cancel: hidden, list kept
    EXPECT_TRUE(f.isLoaded("frmselectcard"));
    EXPECT_EQ(card.Combo4.ListCount(), drivers);

    card.Combo4.setCurrentIndex(drivers - 1);
    t.dialogs().answerMsgBox(vbOK);
    card.xpbs1_Click();
    EXPECT_EQ(values(t.program()).SoundDriverIndex, drivers - 1);
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(t.dialogs().calls()[0].prompt,
              "You will need to restart the program for the new settings to take effect.");
    EXPECT_EQ(t.dialogs().calls()[0].title, "Sonmiraovalis6.0");
    EXPECT_EQ(t.dialogs().calls()[0].style, vbInformation);
    EXPECT_EQ(f.FRMOPTIONS().Label5.Caption(), CStringToString(sound.GetDriverName(drivers - 1)));
    EXPECT_FALSE(f.isLoaded("frmselectcard"));
}

TEST_F(Launch, ApplyWithNothingChosenStoresMinusOne) {
    frmselectcard& card = f.frmselectcard();
    card.Timer1_Timer();
    t.dialogs().answerMsgBox(vbOK);
    card.xpbs1_Click();
    EXPECT_EQ(values(t.program()).SoundDriverIndex, -1);
}

TEST(CStringToStringTest, CutsAtNulAnd255) {
    EXPECT_EQ(CStringToString(nullptr), "");
    EXPECT_EQ(CStringToString("abc\0def"), "abc");
    const std::string longName(300, 'x');
    EXPECT_EQ(CStringToString(longName.c_str()).size(), 255);
}

} // namespace
