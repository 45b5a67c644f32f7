#include "platform/lockfile.h"

#include "platform/files.h"
#include "platform/regularfile.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovalis {

namespace {

// Five short lines: a holder's file is a hundred-odd bytes. A longer one is
// no holder's, and is not read on.
constexpr qsizetype kMaxHolderBytes = 1024;

// The lock files this process holds now, from their taking until after they
// are gone: a lock file that names this process and is not among them was
// left by an earlier run given the same process number (after a restart),
// and is left behind as one of a process that is gone.
std::mutex& heldMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}
std::set<QByteArray>& heldHere() {
    static std::set<QByteArray>* const held = new std::set<QByteArray>;
    return *held;
}
bool isHeldHere(const QByteArray& name) {
    const std::lock_guard lock(heldMutex());
    return heldHere().count(name) > 0;
}

// The name of the program a process runs, as its lock file names it (the
// file name of its executable); empty when it cannot be told (gone, or
// another user's).
QString programOf(qint64 pid) {
    char target[PATH_MAX];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    if (n <= 0 || n == ssize_t(sizeof target)) return {};
    QByteArray path(target, qsizetype(n));
    // (An executable replaced since it started.)
    static const QByteArray kDeleted = " (deleted)";
    if (path.endsWith(kDeleted)) path.chop(kDeleted.size());
    return QFileInfo(QFile::decodeName(path)).fileName();
}

// This process and machine as a holder's file names them, read once.
struct ThisMachine {
    QString program = programOf(::getpid());
    QString host = QSysInfo::machineHostName();
    QByteArray id = QSysInfo::machineUniqueId();
    QByteArray boot = QSysInfo::bootUniqueId();

    static const ThisMachine& get() {
        static const ThisMachine* const machine = new ThisMachine;
        return *machine;
    }
};

QByteArray holderLines() {
    const qint64 pid = ::getpid();
    const ThisMachine& machine = ThisMachine::get();
    return QByteArray::number(pid) + '\n' + machine.program.toUtf8() + '\n' + machine.host.toUtf8() + '\n' +
           machine.id + '\n' + machine.boot + '\n';
}

struct Holder {
    qint64 pid = 0;
    QString program, host;
    QByteArray machine, boot; // both or neither
};

std::optional<Holder> holderIn(const QByteArray& bytes) {
    const QByteArrayList lines = bytes.split('\n');
    Holder holder;
    bool ok = false;
    holder.pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || holder.pid <= 0 || holder.pid > INT_MAX) return std::nullopt;
    holder.program = QString::fromUtf8(lines.value(1).trimmed());
    holder.host = QString::fromUtf8(lines.value(2).trimmed());
    holder.machine = lines.value(3).trimmed();
    holder.boot = lines.value(4).trimmed();
    if (holder.machine.isEmpty() || holder.boot.isEmpty()) holder.machine = holder.boot = {};
    return holder;
}

// What stands at the lock's name.
struct Found {
    enum Kind {
        Gone,     // nothing: the holder let go meanwhile
        NotAFile, // never opened: `notAFile` says what it is
        Failed,   // the disk did not say: nothing is decided from it
        Read,     // a file (or a link that leads to one or nowhere), `holder` when it names one
    } kind = Gone;
    QString notAFile;
    std::optional<Holder> holder;
    struct stat seen {}; // the file read, or the link that leads nowhere
};

Found lookAt(const QString& path, const QByteArray& name) {
    Found found;
    found.notAFile = notAFile(path);
    if (!found.notAFile.isEmpty()) {
        found.kind = Found::NotAFile;
        return found;
    }
    int error = 0;
    const int fd = openRegularForReading(name.constData(), error, &found.seen);
    if (fd < 0) {
        if (error == 0) {
            // It became something else since the look.
            found.kind = Found::NotAFile;
            found.notAFile = QStringLiteral("something other than a file");
        } else if (error == ENOENT && ::lstat(name.constData(), &found.seen) == 0) {
            found.kind = Found::Read; // a link that leads nowhere: no holder
        } else {
            found.kind = error == ENOENT ? Found::Gone : Found::Failed;
        }
        return found;
    }
    QByteArray bytes(kMaxHolderBytes + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            found.kind = Found::Failed;
            return found;
        }
        if (n == 0) break;
        got += n;
    }
    ::close(fd);
    found.kind = Found::Read;
    if (got <= kMaxHolderBytes) found.holder = holderIn(bytes.left(got));
    return found;
}

// A lock whose holder is gone: a process of this machine that has ended (or
// whose number another program now has, or that ran before the machine
// started again), this very process where it holds no such lock, and a lock
// of another machine, or of no holder one can read, past `staleAfter`.
bool leftBehind(const Found& found, const QByteArray& name, std::chrono::milliseconds staleAfter) {
    if (found.holder) {
        const Holder& h = *found.holder;
        const ThisMachine& machine = ThisMachine::get();
        const bool sameMachine =
            h.machine.isEmpty() ? h.host.isEmpty() || h.host == machine.host : h.machine == machine.id;
        if (sameMachine) {
            if (!h.boot.isEmpty() && h.boot != machine.boot) return true;
            if (h.pid == ::getpid()) return !isHeldHere(name);
            if (::kill(pid_t(h.pid), 0) != 0 && errno == ESRCH) return true;
            const QString program = programOf(h.pid);
            return !program.isEmpty() && !h.program.isEmpty() && program != h.program;
        }
    }
    const timespec now = [] {
        timespec t{};
        ::clock_gettime(CLOCK_REALTIME, &t);
        return t;
    }();
    const qint64 ageMs = (qint64(now.tv_sec) - qint64(found.seen.st_mtim.tv_sec)) * 1000 +
                         (qint64(now.tv_nsec) - qint64(found.seen.st_mtim.tv_nsec)) / 1000000;
    return std::abs(ageMs) > staleAfter.count();
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

LockFile::LockFile(QString path, std::chrono::milliseconds staleAfter)
    : LockFile(std::move(path), staleAfter, false) {}

LockFile::LockFile(QString path, std::chrono::milliseconds staleAfter, bool guard)
    : m_path(std::move(path)), m_staleAfter(staleAfter), m_guard(guard) {}

LockFile::~LockFile() {
    unlock();
}

LockFile::Taking LockFile::lock(std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + wait;
    // A save holds the lock for milliseconds: looked at again soon, then
    // less often.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const Taking taking = tryOnce();
        if (taking != Taking::Busy) return taking;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left <= std::chrono::milliseconds(0)) return Taking::Busy;
        std::this_thread::sleep_for(std::min(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

LockFile::Taking LockFile::tryOnce() {
    m_refusal.clear();
    m_blockedBy.clear();
    m_holder.clear();
    const QByteArray name = QFile::encodeName(m_path);
    // A lock left behind is removed and the name tried again; a few times
    // at most, should others take it over in between.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Made new, never through a link, never on what stands there.
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            const QByteArray lines = holderLines();
            const ssize_t written = ::write(fd, lines.constData(), std::size_t(lines.size()));
            if (written != ssize_t(lines.size())) {
                m_refusal = systemReason(written < 0 ? errno : ENOSPC);
                ::unlink(name.constData());
                ::close(fd);
                return Taking::CannotMake;
            }
            // Held as QLockFile holds its own: a program that finds the lock
            // left behind removes it only once it can take this.
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            {
                const std::lock_guard lock(heldMutex());
                heldHere().insert(name);
            }
            m_fd = fd;
            return Taking::Held;
        }
        if (errno != EEXIST) {
            m_refusal = systemReason(errno);
            return Taking::CannotMake;
        }
        const Found found = lookAt(m_path, name);
        switch (found.kind) {
        case Found::Gone:
            continue;
        case Found::NotAFile:
            m_refusal = found.notAFile;
            m_blockedBy = m_path;
            return Taking::NotAFile;
        case Found::Failed:
            return Taking::Busy;
        case Found::Read:
            break;
        }
        if (found.holder)
            m_holder = QStringLiteral("%1, process %2 on %3")
                           .arg(found.holder->program)
                           .arg(found.holder->pid)
                           .arg(found.holder->host);
        if (!leftBehind(found, name, m_staleAfter)) return Taking::Busy;
        if (!removeLeftBehind(found.seen)) return m_blockedBy.isEmpty() ? Taking::Busy : Taking::NotAFile;
    }
    return Taking::Busy;
}

bool LockFile::removeLeftBehind(const struct stat& judged) {
    // Two programs that both found it left behind: the second must not
    // remove the lock the first has made meanwhile. One removes at a time,
    // under a lock of its own beside it (QLockFile's too), and only the file
    // that was judged, which nobody holds.
    std::unique_ptr<LockFile> guard;
    if (!m_guard) {
        guard.reset(new LockFile(m_path + QStringLiteral(".rmlock"), m_staleAfter, true));
        if (const Taking taking = guard->tryOnce(); taking != Taking::Held) {
            if (taking == Taking::NotAFile) {
                m_refusal = guard->m_refusal;
                m_blockedBy = guard->m_path;
            }
            return false;
        }
    }
    const QByteArray name = QFile::encodeName(m_path);
    struct stat own {};
    if (::lstat(name.constData(), &own) != 0) return errno == ENOENT;
    // No program makes its lock a link: a link there is only removed.
    if (S_ISLNK(own.st_mode)) return ::unlink(name.constData()) == 0 || errno == ENOENT;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat now {};
    const bool removed = ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && sameFile(now, judged) &&
                         ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

void LockFile::unlock() {
    if (m_fd < 0) return;
    const QByteArray name = QFile::encodeName(m_path);
    ::unlink(name.constData());
    ::close(m_fd);
    m_fd = -1;
    const std::lock_guard lock(heldMutex());
    heldHere().erase(name);
}

} // namespace ovalis
