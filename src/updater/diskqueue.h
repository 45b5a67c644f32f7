#pragma once
// Steps on one file (the installer being written, the log), made on the
// watched pool one after another, in the order they were handed over. The
// window hands them over and never waits for the disk: `answered` runs on its
// thread, from its event loop, as each step comes back (while the queue
// lives).
//
// What is handed over is done even once the window has gone: a step out on a
// disk that does not answer is followed, when the disk answers, by the steps
// queued behind it (the removal of an installer given up among them). So the
// updater's run does not end its process while a queue has steps out
// (WaitAtEnd): it waits for its disk, saying so, and a further request to end
// ends it at once, saying what is left.
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace ovalis::updater {

class DiskQueue {
public:
    // What went wrong, or empty.
    using Step = std::function<QString()>;
    // Once a step has failed, the steps after it are skipped, but for those
    // that must run whatever came before (Always: the removal of a file
    // given up).
    enum class Run { AfterSuccess, Always };

    // A step out this long: the disk does not answer (as the recorder's
    // writes are judged), and the display says so. The pool writes off its
    // thread then.
    static constexpr auto kStalledAfter = std::chrono::milliseconds(1000);

    // `file` is the file the steps touch, as messages name it.
    DiskQueue(QString file, std::function<void()> answered);
    ~DiskQueue();
    DiskQueue(const DiskQueue&) = delete;
    DiskQueue& operator=(const DiskQueue&) = delete;

    // A step that must own what it touches; `bytes` is what it writes.
    void then(Step step, qint64 bytes = 0, Run run = Run::AfterSuccess);
    // Every step handed over has come back.
    bool idle() const;
    // The bytes of the steps not yet back.
    qint64 backlog() const;
    // How long the step in hand has been out; zero when the queue is idle.
    std::chrono::milliseconds outFor() const;
    // What the first failed step said; takeFailure() also forgets it, so
    // that the steps after it run again.
    QString failure() const;
    QString takeFailure();

    // Held by main: once the run is over, waits until every queue of the
    // process is idle; an end request meanwhile ends the process at once.
    struct WaitAtEnd {
        WaitAtEnd();
        ~WaitAtEnd();
        WaitAtEnd(const WaitAtEnd&) = delete;
        WaitAtEnd& operator=(const WaitAtEnd&) = delete;
    };

    struct Shared;

private:
    std::shared_ptr<Shared> m;
    std::string m_key;
};

} // namespace ovalis::updater
