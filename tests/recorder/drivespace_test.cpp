// The free space is looked up off the window's thread: a drive that stops
// answering holds neither the progress reports nor the drive browser, the
// last answer stands meanwhile (and is what the low-space guard reads), and
// the late answer is taken once it comes.
#include "recorderfixture.h"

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

} // namespace

TEST_F(RecorderTest, AHeldSpaceLookUpHoldsNoProgressReportAndTheGuardReadsTheLastAnswer) {
    HeldMeasure held;
    auto& meter = t.program().shared<DriveMeter>();
    meter.measure = held.around(meter.measure);
    // Time enough for an answer on a loaded machine; a held look-up costs it once.
    meter.patience = std::chrono::seconds(2);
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
    // The row holds 21 characters: the drive's name is cut.
    EXPECT_TRUE(eventsUntil([&] { return w.FreeSpaceKnown; }));
    EXPECT_TRUE(lcd2().startsWith(" Space: ") && lcd2().contains("MBs (/")) << lcd2().toStdString();
    EXPECT_EQ(t.program().shared<RecorderValues>().MonitoredDrive, mount);
}
