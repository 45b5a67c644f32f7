#pragma once
// What a folder may hold besides files (devices, pipes, sockets, folders),
// made where a test wants one, and what tells afterwards whether it is still
// the very same node: a save must never put a file in its place.
#include <QFile>
#include <QProcess>
#include <QString>

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace ovalis::test {

enum class NodeKind { CharDevice, BlockDevice, Fifo, Socket, Folder };

// Makes a node of `kind` at `path`. False when this machine does not let the
// test make one: a device node takes root. The devices have the numbers of
// the system's own /dev/null and /dev/loop0, made in the test's folder, so
// nothing of the system's is ever at stake.
inline bool makeNode(NodeKind kind, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case NodeKind::CharDevice:
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case NodeKind::BlockDevice:
        return ::mknod(name.constData(), S_IFBLK | 0600, makedev(7, 0)) == 0;
    case NodeKind::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case NodeKind::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (std::size_t(name.size()) >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        // The node stays once the socket is closed.
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    case NodeKind::Folder:
        return ::mkdir(name.constData(), 0700) == 0;
    }
    return false;
}

// What a node is, not following a link: a node replaced by a file (or by
// anything else) has another inode or another type.
struct NodeIdentity {
    mode_t type = 0;
    dev_t device = 0; // the numbers of a device node
    ino_t inode = 0;
    bool operator==(const NodeIdentity&) const = default;
};

inline std::optional<NodeIdentity> identityOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return NodeIdentity{mode_t(st.st_mode & S_IFMT), st.st_rdev, st.st_ino};
}

// A real block device for a test: a loop device over a file of the test's
// own, so a write that should never have happened lands in that file, never
// on a disk. Attaching one takes root and a free loop device; path() is
// empty where the machine does not let the test make one. The device is
// held open and let go of at once: the system detaches it when the test
// closes it, or when a test that is killed goes, so none is left behind.
class LoopDevice {
public:
    explicit LoopDevice(const QString& backingFile) {
        QProcess attach;
        attach.start(QStringLiteral("losetup"),
                     {QStringLiteral("--find"), QStringLiteral("--show"), backingFile});
        if (!attach.waitForFinished(10000) || attach.exitStatus() != QProcess::NormalExit ||
            attach.exitCode() != 0)
            return;
        const QString path = QString::fromLocal8Bit(attach.readAllStandardOutput()).trimmed();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("--detach"), path});
        if (m_fd >= 0) m_path = path;
    }
    ~LoopDevice() {
        if (m_fd >= 0) ::close(m_fd);
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const QString& path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace ovalis::test
