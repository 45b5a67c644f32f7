#pragma once
// A lock file that programs writing one file together take around their save
// ("<file>.lock"): made new by whoever takes it, held while it is there, and
// removed when they let go. It is laid out as QLockFile lays it out (the
// holder's process number, program name, host name, machine id and boot id,
// one line each) and held with flock as long as it is held, so a lock of a Qt
// program and ours keep each other out, and one left by a process that is
// gone (killed in the middle of its save) is taken over, whichever made it.
//
// What stands at the name is looked at before anything of it is trusted:
// something other than a file (a named pipe, a device, a folder, a link to one
// of them) is never opened or read, and the lock is refused, saying what
// stands there. A file there is opened without waiting, checked to be a file
// once open (the name may have changed since the look), and read a few
// hundred bytes at most. Taking a lock never waits on what stands at its
// name: only the wait asked for, while another process holds it.
#include <QString>

#include <chrono>

struct stat;

namespace ovalis {

class LockFile {
public:
    enum class Taking {
        Held,
        Busy,       // another process holds it (holder() names it, when its file could be read)
        NotAFile,   // something other than a file stands at the name: refusal() says what
        CannotMake, // no file can be made there (a read-only folder): refusal() says why
    };

    // A lock whose holder cannot be asked (a process of another machine, on a shared home folder) or whose
    // file says nothing of one, counts as left behind once it is `staleAfter` old.
    LockFile(QString path, std::chrono::milliseconds staleAfter);
    // Lets go of the lock, if held.
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Takes the lock, trying again while another process holds it, for `wait` at most: a holder saves for
    // milliseconds. A lock left behind is taken over at once.
    Taking lock(std::chrono::milliseconds wait);
    void unlock();

    const QString& path() const { return m_path; }
    // What stands at the name (NotAFile: "a named pipe", "a link to /dev/zero, which is a character
    // device"), or why no lock file can be made (CannotMake: the system's reason).
    const QString& refusal() const { return m_refusal; }
    // NotAFile: where that stands: the lock's name, or that of the lock beside it that guards the removal
    // of a lock left behind ("<path>.rmlock", as QLockFile names it).
    const QString& blockedBy() const { return m_blockedBy; }
    // Who held the lock at the last Busy, for a message ("settings_writer, process 1234 on host"); empty
    // when its file could not be read.
    const QString& holder() const { return m_holder; }

private:
    LockFile(QString path, std::chrono::milliseconds staleAfter, bool guard);
    Taking tryOnce();
    bool removeLeftBehind(const struct stat& judged);

    QString m_path;
    std::chrono::milliseconds m_staleAfter;
    // The lock that guards the removal of another's lock left behind: it is not guarded itself.
    bool m_guard = false;
    int m_fd = -1;
    QString m_refusal;
    QString m_blockedBy;
    QString m_holder;
};

} // namespace ovalis
