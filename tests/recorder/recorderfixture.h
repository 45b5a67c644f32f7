#pragma once
// A recorder on a test program folder, listening to the stand-in device, with
// a free space the test sets.
#include "platform/sound/soundlibrary.h"
#include "platform/testing/testprogram.h"
#include "recorder/FRMMAIN.h"
#include "recorder/forms.h"
#include "recorder/recordingwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace ovalis::recorder::test {

// The disk of a test's recordings: answering, or holding every write until it
// answers again, as a share gone quiet. The writing threads share its state,
// so one still in a write when the test ends touches nothing freed.
class StalledDisk {
public:
    StalledDisk() {
        RecordingWriter::setWriteHookForTesting([state = m_state](const QString& path) {
            std::unique_lock lock(state->mutex);
            if (!state->held || (!state->only.isEmpty() && path != state->only)) return;
            ++state->waiting;
            ++state->waited;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return !state->held || state->lettingGo == path; });
            if (state->held) state->lettingGo.clear();
            --state->waiting;
        });
    }
    ~StalledDisk() {
        RecordingWriter::setWriteHookForTesting({});
        answer();
    }
    // Holds the opening and the writes of every recording, or of the one
    // into `only`.
    void hold(const QString& only = {}) {
        std::lock_guard lock(m_state->mutex);
        m_state->held = true;
        m_state->only = only;
    }
    void answer() {
        std::lock_guard lock(m_state->mutex);
        m_state->held = false;
        m_state->changed.notify_all();
    }
    // Lets the step of the recording into `path` that waits go on (its
    // opening, a write), the disk holding those after it.
    void letOneGo(const QString& path) {
        std::lock_guard lock(m_state->mutex);
        m_state->lettingGo = path;
        m_state->changed.notify_all();
    }
    // True once a write waits for the disk.
    bool writeWaits(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, limit, [this] { return m_state->waiting > 0; });
    }
    // True once `steps` steps have waited for the disk since it was made.
    bool stepsHeld(int steps, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, limit, [&] { return m_state->waited >= steps; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        QString only;
        int waiting = 0;
        int waited = 0;    // every step that has waited
        QString lettingGo; // the recording whose step waiting goes on
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class RecorderTest : public ::testing::Test {
protected:
    explicit RecorderTest(int captureDevices = 1) : t(programTitle(), programExeName()) {
        t.program().shared<CaptureMaker>().make = [this, captureDevices] {
            auto source = std::make_unique<StandInCapture>();
            source->captureDevices = captureDevices;
            source->unlisted = devicesLate;
            standIn = source.get();
            return source;
        };
        t.program().shared<DriveMeter>().measure = [this](const QString&) -> std::optional<DriveSpace> {
            if (freeMB < 0) return std::nullopt;
            const quint64 free = quint64(freeMB) * 1000000;
            return DriveSpace{2 * free + 1000000000, free, free};
        };
    }

    // The capture lists no device until the test says so.
    bool devicesLate = false;
    FRMMAIN& window() { return forms(t).FRMMAIN(); }
    QString recording(const QString& name) {
        return t.folder() + QStringLiteral("/saved recordings/") + name;
    }
    // Record: the save dialog answered with `path`, then the message boxes
    // that follow with `answers`.
    void pressRecord(const QString& path, std::initializer_list<int> answers = {}) {
        t.dialogs().answerFileDialog(path);
        for (int answer : answers)
            t.dialogs().answerMsgBox(answer);
        window().cmdrecord_Click();
        // The look at the name answers from the event loop, and the file is
        // opened by the writer: on a disk that answers, both are done before
        // the user would press anything else.
        lookAnswered();
        if (diskAnswers) window().dxVU1.waitForWrites(std::chrono::seconds(10));
    }
    // Runs events until Record's look at the name has answered (10 s at most).
    bool lookAnswered() {
        QElapsedTimer clock;
        clock.start();
        while (window().recordLookOut() && clock.elapsed() < 10000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return !window().recordLookOut();
    }
    // What the stand-in plays for `ms`, taken in by the recorder.
    // Unless `diskAnswers` is off, each piece is on the disk before the next
    // comes, and what the writer found (a full disk) is reported at once, as
    // a user who waits a moment sees it.
    // What the control reports from its pump comes from the event loop once
    // the pump has returned, as in the running program.
    void listen(int ms) {
        for (int done = 0; done < ms; done += 100) {
            standIn->produce(kCaptureRate / 10);
            window().dxVU1.pump();
            if (diskAnswers) window().dxVU1.waitForWrites(std::chrono::seconds(10));
            QCoreApplication::processEvents();
        }
    }
    // `ms` of the program's sound output, mixed offline; what the mixer
    // reported (a playback's end) is handled before it returns.
    std::vector<float> render(int ms) {
        std::vector<float> out(std::size_t(2 * t.sound().mixRate() * ms / 1000));
        t.sound().renderOffline(out.data(), int(out.size() / 2));
        t.sound().update();
        QCoreApplication::processEvents();
        return out;
    }
    // Closes the window as the desktop closes it and runs events until it
    // has gone (20 s at most), the clock moving 100 ms each time they run; a
    // second into the close, `aSecondIn` runs, once.
    struct CloseSeen {
        bool ended = false;     // the window went
        bool steppedIn = false; // aSecondIn ran
    };
    CloseSeen closeStepping(const std::function<void()>& aSecondIn) {
        CloseSeen seen;
        t.program().registry().onLastUnloaded = [&seen] { seen.ended = true; };
        QElapsedTimer clock;
        QTimer step;
        QObject::connect(&step, &QTimer::timeout, [&] {
            t.clock().advance(100);
            if (seen.steppedIn || clock.elapsed() < 1000) return;
            seen.steppedIn = true;
            aSecondIn();
        });
        step.start(1);
        clock.start();
        window().close();
        while (!seen.ended && clock.elapsed() < 20000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        step.stop();
        t.program().registry().onLastUnloaded = nullptr;
        return seen;
    }
    QString lcd1(int row) { return window().LCD1.rowText(row); }
    // The status row says a stopped take is not on its disk yet: being
    // written, or stalled once the disk has held a write for a while (which
    // a loaded machine reaches sooner or later than the test's steps).
    bool saysTakeNotOnDisk() {
        return lcd1(2) == " Status: Writing file" || lcd1(2) == " Status: Disk stalled";
    }
    QString lcd2() { return window().LCD2.rowText(1); }
    void selectText(ComboBox& list, const QString& text) {
        for (int i = 0; i < list.ListCount(); ++i)
            if (list.List(i) == text) return list.setListIndex(i);
        FAIL() << "no entry " << text.toStdString();
    }

    ovalis::test::TestProgram t;
    StandInCapture* standIn = nullptr;
    qint64 freeMB = 5000;    // below 0: the drive cannot be measured
    bool diskAnswers = true; // off while a test holds the disk (StalledDisk)
};

} // namespace ovalis::recorder::test
