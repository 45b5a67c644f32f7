// The free space is looked up off the window's thread: a drive that stops
// answering holds neither the progress reports nor the drive browser, the
// last answer stands meanwhile (and is what the low-space guard reads), and
// the late answer is taken once it comes.
#include "recorderfixture.h"

#include "platform/disk/answerpatience.h"
#include "platform/disk/poollookups.h"
#include "recorder/drives.h"
#include "recorder/frmDRIVE.h"
#include "support/hangingmount.h"

#include <QElapsedTimer>
#include <QThread>

using namespace ovalis;
using namespace ovalis::recorder;
using ovalis::recorder::test::RecorderTest;

namespace {

// A measure that can be held, as a drive gone quiet holds statvfs. It lets
// go by itself after a while, so a window that waits for it fails the test
// instead of hanging it.
class HeldMeasure {
public:
    DriveLookups::Measure around(DriveLookups::Measure inner) {
        return [state = m_state, inner = std::move(inner)](const QString& mountPoint) {
            std::unique_lock lock(state->mutex);
            ++state->calls;
            state->changed.wait_for(lock, std::chrono::seconds(20), [&] { return !state->held; });
            lock.unlock();
            return inner(mountPoint);
        };
    }
    ~HeldMeasure() { answer(); }
    void hold() { set(true); }
    void answer() { set(false); }
    int calls() {
        std::lock_guard lock(m_state->mutex);
        return m_state->calls;
    }

private:
    void set(bool held) {
        std::lock_guard lock(m_state->mutex);
        m_state->held = held;
        m_state->changed.notify_all();
    }
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        int calls = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Runs the event loop until `done` (a late answer taken), 10 s at most.
template <class Done> bool eventsUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

// Hands over every late answer of a look-up that has come back: the pool's job is done (its answer posted),
// then the event loop runs it.
void takeLateAnswers() {
    lookupClient().waitIdle();
    QCoreApplication::processEvents();
}

DriveLookups::Measure measuring(qint64 freeMB) {
    return [freeMB](const QString&) -> std::optional<DriveSpace> {
        const quint64 free = quint64(freeMB) * 1000000;
        return DriveSpace{2 * free, free, free};
    };
}

} // namespace

TEST_F(RecorderTest, AHeldSpaceLookUpHoldsNoProgressReportAndTheGuardReadsTheLastAnswer) {
    HeldMeasure held;
    auto& meter = t.program().shared<DriveMeter>();
    meter.measure = held.around(meter.measure);
    // Time enough for an answer on a loaded machine; a held look-up costs it once.
    setAnswerPatience(std::chrono::seconds(2));
    FRMMAIN& w = window();
    selectText(w.combo1, QStringLiteral("100"));
    pressRecord(recording(QStringLiteral("held.wav")));
    ASSERT_TRUE(w.dxVU1.recording());
    const QString answered = lcd2();
    EXPECT_TRUE(answered.startsWith(" Space: 5000MBs (")) << answered.toStdString();

    held.hold();
    freeMB = 50; // what the drive will say once it answers
    const int callsBefore = held.calls();
    QElapsedTimer clock;
    clock.start();
    listen(1000); // ten progress reports, each of which waited for the drive 20 s before
    EXPECT_LT(clock.elapsed(), 15000) << "the progress reports waited for the drive";
    EXPECT_EQ(held.calls(), callsBefore + 1) << "one look-up out for the drive, however often it is asked";
    EXPECT_EQ(lcd2(), answered);
    EXPECT_TRUE(w.dxVU1.recording()) << "the guard acted on something other than the last answer";

    held.answer();
    ASSERT_TRUE(eventsUntil([&] { return lcd2().startsWith(" Space: 50MBs ("); })) << lcd2().toStdString();
    listen(100); // the next report's guard reads it
    EXPECT_FALSE(w.dxVU1.recording());
    EXPECT_EQ(lcd2(), " Stopped:Low D/Space");
}

// On a real share whose free-space queries hang (and with them the folders'
// look-up of its drive), the window and the drive browser go on, and each
// shows the share once it answers.
TEST_F(RecorderTest, AShareThatAnswersNoStatfsHoldsNeitherTheWindowNorTheDriveBrowser) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(30));
    t.program().shared<DriveMeter>() = {}; // statvfs itself, waited for a moment
    setAnswerPatience(kAnswerPatience);
    FRMMAIN& w = window();
    const QString mount = QString::fromStdString(share.path("").parent_path().string());
    frmDRIVE& browser = forms(t).frmDRIVE();
    const int rows = browser.lsvDrives.topLevelItemCount();

    share.hangStatfs();
    QElapsedTimer clock;
    clock.start();
    t.program().shared<RecorderValues>().MonitoredDrive =
        QString::fromStdString(share.path("take.wav").string());
    w.RefreshDriveSpace();
    EXPECT_EQ(lcd2(), " Space: unknown");
    browser.AddDriveItem(mount);
    EXPECT_EQ(browser.lsvDrives.topLevelItemCount(), rows);
    w.RefreshDriveSpace();
    EXPECT_LT(clock.elapsed(), 10000) << "the window waited for the share";

    share.answerStatfs();
    EXPECT_TRUE(eventsUntil([&] { return browser.lsvDrives.topLevelItemCount() == rows + 1; }));
    // The row holds 21 characters: the drive's last name stands for it, whole.
    EXPECT_TRUE(eventsUntil([&] { return w.FreeSpaceKnown; }));
    EXPECT_TRUE(lcd2().endsWith("MBs (mount)") && lcd2().size() <= 21) << lcd2().toStdString();
    EXPECT_EQ(t.program().shared<RecorderValues>().MonitoredDrive, mount);
}

// The progress reports ask about the watched drive many times a second: while its look-up is out, each of
// them is the same question, which answers once, to the last asker.
TEST(DriveLookupsTest, AQuestionAskedAgainWhileItsLookUpIsOutAnswersOnceToTheLastAsker) {
    setAnswerPatience(kAnswerPatience); // a window's test before may have set it long
    HeldMeasure held;
    held.hold();
    DriveLookups lookups;
    std::vector<int> answeredTo;
    for (int asker = 0; asker < 20; ++asker) {
        const auto pending = lookups.start(QStringLiteral("/"), held.around(measuring(700)));
        lookups.wait({pending});
        ASSERT_FALSE(pending->answered());
        lookups.whenAnswered(pending,
                             [&answeredTo, asker](const DriveFound&) { answeredTo.push_back(asker); });
    }
    held.answer();
    takeLateAnswers();
    EXPECT_EQ(held.calls(), 1) << "the drive was asked again while its look-up was out";
    EXPECT_EQ(answeredTo, std::vector<int>{19});
}

// Drive A does not answer, the user moves to drive B, which does; A's answer, when it comes, is about a drive
// no longer watched: the row and the low-space guard keep B's.
TEST_F(RecorderTest, ALateAnswerForADriveNoLongerWatchedIsDropped) {
    const QString a = QStringLiteral("/proc"), b = QStringLiteral("/");
    HeldMeasure held;
    auto& meter = t.program().shared<DriveMeter>();
    meter.measure = [a, heldA = held.around(measuring(50)), onB = measuring(700)](const QString& mountPoint) {
        return mountPoint == a ? heldA(mountPoint) : onB(mountPoint);
    };
    setAnswerPatience(std::chrono::seconds(2)); // a held look-up costs it once
    FRMMAIN& w = window();
    selectText(w.combo1, QStringLiteral("100"));
    QString& watched = t.program().shared<RecorderValues>().MonitoredDrive;

    held.hold();
    watched = a;
    w.RefreshDriveSpace();
    EXPECT_EQ(lcd2(), " Space: unknown");
    watched = b; // as a click in the drive browser does
    w.RefreshDriveSpace();
    ASSERT_TRUE(eventsUntil([&] { return lcd2() == " Space: 700MBs (/)"; })) << lcd2().toStdString();

    held.answer();
    takeLateAnswers();
    EXPECT_EQ(watched, b);
    EXPECT_EQ(lcd2(), " Space: 700MBs (/)");
    EXPECT_EQ(w.FreeSpaceMB, 700) << "the low-space guard reads the drive no longer watched";
}

// The drive browser and the recorder window close while a drive's free space is asked for and does not
// answer; when the drive answers, nothing reaches either (run under AddressSanitizer, a late answer handed
// to a closed window is a use after free).
TEST_F(RecorderTest, ADriveThatAnswersAfterTheWindowsClosedReachesNeither) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(30));
    t.program().shared<DriveMeter>() = {}; // statvfs itself, waited for a moment
    setAnswerPatience(kAnswerPatience);
    FRMMAIN& w = window();
    frmDRIVE& browser = forms(t).frmDRIVE();
    const int rows = browser.lsvDrives.topLevelItemCount();

    share.hangStatfs();
    t.program().shared<RecorderValues>().MonitoredDrive =
        QString::fromStdString(share.path("take.wav").string());
    w.RefreshDriveSpace();
    browser.AddDriveItem(QString::fromStdString(share.path("").parent_path().string()));
    ASSERT_EQ(lcd2(), " Space: unknown");
    ASSERT_EQ(browser.lsvDrives.topLevelItemCount(), rows);
    ASSERT_TRUE(browser.Unload());
    ASSERT_TRUE(w.Unload());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(t.program().registry().isLoaded(QStringLiteral("frmDRIVE")));
    ASSERT_FALSE(t.program().registry().isLoaded(QStringLiteral("FRMMAIN")));

    share.answerStatfs();
    takeLateAnswers();
}

// Record looks at the chosen name on a share whose look-ups hang: the window waits a moment for the look,
// not for the share, says the disk has stalled, and takes Stop; the take is made once the share answers.
TEST_F(RecorderTest, RecordOnAShareWhoseLookUpsHangLeavesTheWindowLive) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    // Where Record waits for the share, it waits this long and the test fails, rather than for good.
    share.releaseAfter(std::chrono::seconds(15));
    setAnswerPatience(kAnswerPatience);
    FRMMAIN& w = window();
    share.freezeLookups();
    t.dialogs().answerFileDialog(QString::fromStdString(share.path("take.wav").string()));
    w.cmdrecord_Click();
    EXPECT_TRUE(w.recordLookOut()) << "Record waited for the share";
    EXPECT_TRUE(eventsUntil([&] { return lcd1(2) == " Status: Disk stalled"; })) << lcd1(2).toStdString();

    w.cmdstop_Click();
    EXPECT_EQ(lcd1(2), " Status: Disk stalled");
    EXPECT_FALSE(w.dxVU1.recording());
    share.answerLookups();
    EXPECT_TRUE(eventsUntil([&] { return !w.recordLookOut(); }));
    EXPECT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(10)));
    EXPECT_EQ(lcd1(2), " Status: Stopped");
}
