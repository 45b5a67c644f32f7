#include "hangingmount.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace ovalis::testing {

namespace {

// Why this test process has no mount namespace of its own (an errno and the call that gave it); 0 when it
// has one. Plain values: set before any of this file's objects are built.
int g_noNamespace = 0;
const char* g_noNamespaceCall = "";

// A test's mounts hang on purpose, and a mount that hangs statfs holds every process that lists the free
// space of the machine's mounts (a file manager, df, our own drive lists in another test). So each test
// process that can mount one takes a mount namespace of its own as it starts, with nothing propagating out
// of it: the FUSE helper and every program the test starts are its children and see the mount; no other
// process does, and the mount goes when the test's last process does, however the test ends.
// unshare(CLONE_NEWNS) also unshares the process's file system attributes, which the kernel refuses once a
// second thread shares them: hence a constructor that runs before every ordinary static initialiser of the
// test program, before main and before anything could start a thread.
__attribute__((constructor(101))) void takeAMountNamespaceOfItsOwn() {
    const int machine = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (unshare(CLONE_NEWNS) != 0) {
        g_noNamespace = errno, g_noNamespaceCall = "unshare";
    } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        // The copy of "/" is still a peer of the machine's where the machine shares its mounts (systemd
        // does); one that cannot be made private is no namespace of its own: back where every process is.
        g_noNamespace = errno, g_noNamespaceCall = "mount --make-rprivate /";
        if (machine >= 0) setns(machine, CLONE_NEWNS);
    }
    if (machine >= 0) close(machine);
}

// Said once, at the first mount, where the machine allows no namespace (not root, no CAP_SYS_ADMIN).
void sayWhereItIsSeen() {
    static std::once_flag said;
    std::call_once(said, [] {
        if (g_noNamespace != 0)
            std::fprintf(stderr,
                         "HangingMount: no mount namespace of this test's own (%s: %s); its mounts are seen "
                         "by every process on this machine, which waits on them while they hang\n",
                         g_noNamespaceCall, std::strerror(g_noNamespace));
    });
}

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits up to `limit` for the process; true when it has ended (and is reaped).
bool reap(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

} // namespace

bool HangingMount::namespaceOfItsOwn() {
    return g_noNamespace == 0;
}

HangingMount::HangingMount(long long after, Access allowed) {
    const std::string helper = OVALIS_HANGFS;
    if (helper.empty()) {
        m_unavailable = "libfuse3 was not there when the tests were built (scripts/setup.sh installs it)";
        return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        m_unavailable = "this machine has no /dev/fuse that this user may open";
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "hangfs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        m_unavailable = "no temporary folder";
        return;
    }
    m_dir = pattern;
    sayWhereItIsSeen();
    std::filesystem::create_directory(m_dir / "source");
    std::filesystem::create_directory(m_dir / "mount");
    // The marker files that steer it (released, frozen, slow, held, hung, statfs-hung, unreadable,
    // unstatable, unlookable, unwritable) are made in m_dir.
    m_helper = spawn({helper, (m_dir / "source").string(), (m_dir / "mount").string(), m_dir.string(),
                      std::to_string(after), allowed == Access::ReadOnly ? "ro" : "rw"});
    if (m_helper < 0) {
        m_unavailable = "the helper " + helper + " could not be started";
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!mounted()) {
        int status = 0;
        if (waitpid(m_helper, &status, WNOHANG) == m_helper) {
            m_helper = -1;
            m_unavailable = "the FUSE filesystem could not be mounted here (no permission to mount?)";
            return;
        }
        if (std::chrono::steady_clock::now() > end) {
            m_unavailable = "the FUSE filesystem did not come up within 10 s";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool HangingMount::mounted() const {
    struct stat top {
    }, mount{};
    if (::stat(m_dir.c_str(), &top) != 0) return false;
    // A mount whose helper has gone answers "not connected" until it is unmounted: still a mount.
    if (::stat((m_dir / "mount").c_str(), &mount) != 0) return errno == ENOTCONN;
    return top.st_dev != mount.st_dev;
}

void HangingMount::release() {
    if (m_dir.empty()) return;
    std::ofstream(m_dir / "released").put('\n');
    if (m_helper > 0) kill(m_helper, SIGCONT);
}

void HangingMount::stopAnswering() {
    if (m_helper > 0) kill(m_helper, SIGSTOP);
}

void HangingMount::freezeLookups() {
    if (m_dir.empty()) return;
    std::ofstream(m_dir / "frozen").put('\n');
}

void HangingMount::answerLookups() {
    if (m_dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove(m_dir / "frozen", ec);
    std::filesystem::remove(m_dir / "unlookable", ec);
}

void HangingMount::setMarkerMs(const char* marker, std::chrono::milliseconds ms) {
    if (m_dir.empty()) return;
    std::error_code ec;
    if (ms.count() <= 0) {
        std::filesystem::remove(m_dir / marker, ec);
        return;
    }
    // Put in place whole: the helper never reads a number half written.
    const std::filesystem::path written = m_dir / (std::string(marker) + ".new");
    std::ofstream(written) << ms.count() << '\n';
    std::filesystem::rename(written, m_dir / marker, ec);
}

void HangingMount::holdWrites(std::chrono::milliseconds hold) {
    setMarkerMs("held", hold);
}

void HangingMount::slowLookups(std::chrono::milliseconds each) {
    setMarkerMs("slow", each);
}

void HangingMount::hangWrites() {
    if (m_dir.empty()) return;
    std::ofstream(m_dir / "hung").put('\n');
}

void HangingMount::answerWrites() {
    if (m_dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove(m_dir / "hung", ec);
}

void HangingMount::hangStatfs() {
    if (m_dir.empty()) return;
    std::ofstream(m_dir / "statfs-hung").put('\n');
}

void HangingMount::answerStatfs() {
    if (m_dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove(m_dir / "statfs-hung", ec);
}

void HangingMount::failReads(bool statsToo) {
    if (m_dir.empty()) return;
    std::ofstream(m_dir / "unreadable").put('\n');
    if (statsToo) std::ofstream(m_dir / "unstatable").put('\n');
}

void HangingMount::answerReads() {
    if (m_dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove(m_dir / "unreadable", ec);
    std::filesystem::remove(m_dir / "unstatable", ec);
}

void HangingMount::failLookups() {
    if (m_dir.empty()) return;
    std::ofstream(m_dir / "unlookable").put('\n');
}

void HangingMount::failWrites() {
    if (m_dir.empty()) return;
    std::ofstream(m_dir / "unwritable").put('\n');
}

void HangingMount::takeWrites() {
    if (m_dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove(m_dir / "unwritable", ec);
}

void HangingMount::die() {
    if (m_helper <= 0) return;
    kill(m_helper, SIGKILL);
    reap(m_helper, std::chrono::seconds(3));
    m_helper = -1;
}

void HangingMount::releaseAfter(std::chrono::milliseconds limit) {
    if (m_dir.empty() || m_releaser.joinable()) return;
    m_releaser = std::thread([this, limit] {
        std::unique_lock lock(m_mutex);
        if (!m_ended.wait_for(lock, limit, [this] { return m_ending; })) release();
    });
}

HangingMount::~HangingMount() {
    if (m_releaser.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_ended.notify_all();
        m_releaser.join();
    }
    if (m_dir.empty()) return;
    release();
    const std::string mountPoint = (m_dir / "mount").string();
    if (mounted()) {
        const pid_t pid = spawn({"fusermount3", "-u", "-z", mountPoint});
        if (pid < 0 || !reap(pid, std::chrono::seconds(5))) {
            if (pid > 0) kill(pid, SIGKILL), reap(pid, std::chrono::seconds(1));
        }
        if (mounted()) umount2(mountPoint.c_str(), MNT_DETACH);
    }
    if (m_helper > 0) {
        kill(m_helper, SIGTERM);
        if (!reap(m_helper, std::chrono::seconds(3))) {
            kill(m_helper, SIGKILL); // its pending reads then fail at once
            reap(m_helper, std::chrono::seconds(3));
        }
    }
    std::error_code ec;
    if (!mounted()) std::filesystem::remove_all(m_dir, ec);
}

} // namespace ovalis::testing
