// The tests' own hanging share: what other tests rely on it for. Writes through it land in its source and
// programs in it run; a held write takes the hold; a hung write (or fsync, or close) waits until it is let
// go, in each way a test lets it go, while reads and look-ups go on. And it is the test's alone: no process
// outside the test sees it or waits on it.
#include "hangingmount.h"

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

using ovalis::testing::HangingMount;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<no file>";
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void put(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

int errnoOf(int result) {
    return result == 0 ? 0 : errno;
}

// Descriptors opened through the mount, closed last: after the mount has ended, so a close never waits for
// writes that hang.
struct Descriptors {
    std::deque<int> fds;
    int* slot() { return &fds.emplace_back(-1); }
    ~Descriptors() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};

// A folder of its own for one call, in the source and through the mount.
struct Folder {
    const HangingMount* m;
    std::string name;
    fs::path src(const std::string& file) const { return m->source(name + "/" + file); }
    fs::path mnt(const std::string& file) const { return m->path(name + "/" + file); }
};

struct WriteOp {
    const char* what;
    std::function<void()> prepare; // sets it up, in the source and through the mount, before any hold or hang
    std::function<int()> run;      // the call through the mount: 0, or its errno
    std::function<bool()> landed;  // the source shows it
};

// One of each kind of write-type call, each in a folder of its own: the kernel lets one call at a time change
// a folder, so one that failed to hang would otherwise wait behind another that does.
std::vector<WriteOp> writeOps(const HangingMount& m, Descriptors& d) {
    auto folder = [&](const char* name) {
        fs::create_directory(m.source(name));
        return Folder{&m, name};
    };
    auto openThrough = [](const fs::path& file, int* fd, int flags) {
        return [file, fd, flags] { *fd = ::open(file.c_str(), flags); };
    };
    std::vector<WriteOp> ops;

    const Folder create = folder("create");
    ops.push_back({"create", [] {},
                   [=] {
                       // Opened to read: its close waits for nothing, so only the create can wait.
                       const int fd = ::open(create.mnt("new").c_str(), O_RDONLY | O_CREAT | O_EXCL, 0644);
                       return fd < 0 ? errno : errnoOf(::close(fd));
                   },
                   [=] { return fs::is_regular_file(create.src("new")); }});

    const Folder write = folder("write");
    int* const written = d.slot();
    ops.push_back({"write",
                   [=] { put(write.src("f"), "old"), openThrough(write.mnt("f"), written, O_WRONLY)(); },
                   [=] { return ::pwrite(*written, "NEW", 3, 0) == 3 ? 0 : errno; },
                   [=] { return contents(write.src("f")) == "NEW"; }});

    const Folder sync = folder("fsync");
    int* const synced = d.slot();
    ops.push_back({"fsync", [=] { put(sync.src("f"), "x"), openThrough(sync.mnt("f"), synced, O_WRONLY)(); },
                   [=] { return errnoOf(::fsync(*synced)); }, [] { return true; }});

    const Folder close = folder("close");
    int* const closed = d.slot();
    ops.push_back({"close of a file open for writing",
                   [=] { put(close.src("f"), "x"), openThrough(close.mnt("f"), closed, O_RDWR)(); },
                   [=] {
                       const int fd = std::exchange(*closed, -1);
                       return errnoOf(::close(fd));
                   },
                   [] { return true; }});

    const Folder folderSync = folder("folder fsync");
    int* const folderFd = d.slot();
    ops.push_back({"fsync of a folder",
                   openThrough(m.path(folderSync.name), folderFd, O_RDONLY | O_DIRECTORY),
                   [=] { return errnoOf(::fsync(*folderFd)); }, [] { return true; }});

    const Folder trunc = folder("open truncating");
    ops.push_back({"open truncating", [=] { put(trunc.src("f"), "old"); },
                   [=] {
                       const int fd = ::open(trunc.mnt("f").c_str(), O_WRONLY | O_TRUNC);
                       return fd < 0 ? errno : errnoOf(::close(fd));
                   },
                   [=] { return contents(trunc.src("f")).empty(); }});

    const Folder truncate = folder("truncate");
    ops.push_back({"truncate", [=] { put(truncate.src("f"), "old"); },
                   [=] { return errnoOf(::truncate(truncate.mnt("f").c_str(), 1)); },
                   [=] { return contents(truncate.src("f")) == "o"; }});

    const Folder rename = folder("rename");
    ops.push_back({"rename", [=] { put(rename.src("a"), "a"); },
                   [=] { return errnoOf(::rename(rename.mnt("a").c_str(), rename.mnt("b").c_str())); },
                   [=] { return !fs::exists(rename.src("a")) && contents(rename.src("b")) == "a"; }});

    const Folder unlink = folder("unlink");
    ops.push_back({"unlink", [=] { put(unlink.src("a"), "a"); },
                   [=] { return errnoOf(::unlink(unlink.mnt("a").c_str())); },
                   [=] { return !fs::exists(unlink.src("a")); }});

    const Folder link = folder("link");
    ops.push_back(
        {"link", [=] { put(link.src("a"), "a"); },
         [=] { return errnoOf(::link(link.mnt("a").c_str(), link.mnt("b").c_str())); },
         [=] { return fs::hard_link_count(link.src("a")) == 2 && contents(link.src("b")) == "a"; }});

    const Folder symlink = folder("symlink");
    ops.push_back(
        {"symlink", [] {}, [=] { return errnoOf(::symlink("../elsewhere", symlink.mnt("l").c_str())); },
         [=] {
             return fs::is_symlink(symlink.src("l")) && fs::read_symlink(symlink.src("l")) == "../elsewhere";
         }});

    const Folder mkdir = folder("mkdir");
    ops.push_back({"mkdir", [] {}, [=] { return errnoOf(::mkdir(mkdir.mnt("sub").c_str(), 0755)); },
                   [=] { return fs::is_directory(mkdir.src("sub")); }});

    const Folder rmdir = folder("rmdir");
    ops.push_back({"rmdir", [=] { fs::create_directory(rmdir.src("sub")); },
                   [=] { return errnoOf(::rmdir(rmdir.mnt("sub").c_str())); },
                   [=] { return !fs::exists(rmdir.src("sub")); }});

    const Folder chmod = folder("chmod");
    ops.push_back({"chmod",
                   [=] { put(chmod.src("f"), "x"), fs::permissions(chmod.src("f"), fs::perms(0600)); },
                   [=] { return errnoOf(::chmod(chmod.mnt("f").c_str(), 0751)); },
                   [=] { return fs::status(chmod.src("f")).permissions() == fs::perms(0751); }});

    const Folder times = folder("times");
    ops.push_back({"times", [=] { put(times.src("f"), "x"); },
                   [=] {
                       const struct timespec t[2] = {{1000000000, 0}, {1000000000, 0}};
                       return errnoOf(::utimensat(AT_FDCWD, times.mnt("f").c_str(), t, 0));
                   },
                   [=] {
                       struct stat st {};
                       return ::stat(times.src("f").c_str(), &st) == 0 && st.st_mtim.tv_sec == 1000000000;
                   }});
    return ops;
}

struct MountEntry {
    std::string point;
    std::string source;
};

// The mounts a table in the form of /proc/PID/mountinfo lists. Its fields escape a blank, a tab, a newline
// and a backslash as three octal digits.
std::vector<MountEntry> mountsIn(const std::string& mountinfo) {
    auto unescaped = [](const std::string& field) {
        std::string out;
        for (size_t i = 0; i < field.size(); ++i) {
            if (field[i] == '\\' && i + 3 < field.size()) {
                out += char(std::stoi(field.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                out += field[i];
            }
        }
        return out;
    };
    std::vector<MountEntry> mounts;
    std::istringstream lines(mountinfo);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        const auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 5 || f.end() - dash < 3) continue;
        mounts.push_back({unescaped(f[4]), unescaped(dash[2])});
    }
    return mounts;
}

// Whether a process here may take a mount namespace of its own: tried in a child, which leaves this one as
// it is.
bool machineAllowsAMountNamespace() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(::unshare(CLONE_NEWNS) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

TEST(HangingMount, WritesOfEveryKindLandInTheSource) {
    Descriptors d;
    HangingMount m;
    if (!m.unavailable().empty()) GTEST_SKIP() << "no mount: " << m.unavailable();
    for (const WriteOp& op : writeOps(m, d)) {
        SCOPED_TRACE(op.what);
        op.prepare();
        EXPECT_EQ(op.run(), 0);
        EXPECT_TRUE(op.landed());
    }
    // What a link holds is read through the mount, and a link out of it leads out.
    fs::create_directory(m.source("real"));
    put(m.source("real/x"), "outside");
    fs::create_directory_symlink(m.source("real"), m.path("out"));
    EXPECT_EQ(fs::read_symlink(m.path("out")), m.source("real"));
    EXPECT_EQ(contents(m.path("out/x")), "outside");
}

// A program's folder may be put on the mount: a program copied in runs from there.
TEST(HangingMount, AProgramInItRuns) {
    HangingMount m;
    if (!m.unavailable().empty()) GTEST_SKIP() << "no mount: " << m.unavailable();
    fs::copy_file("/bin/false", m.path("false"));
    EXPECT_EQ(fs::status(m.source("false")).permissions(), fs::status("/bin/false").permissions());
    const std::string program = m.path("false").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
}

TEST(HangingMount, AHeldWriteTakesTheHoldThenLands) {
    Descriptors d;
    HangingMount m;
    if (!m.unavailable().empty()) GTEST_SKIP() << "no mount: " << m.unavailable();
    int* const fd = d.slot();
    *fd = ::open(m.path("f").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(*fd, 0);
    constexpr auto kHold = 300ms;
    m.holdWrites(kHold);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(::write(*fd, "held", 4), 4);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, kHold * 8 / 10);
    EXPECT_EQ(contents(m.source("f")), "held");
}

// Every write-type call hangs at once, each until the mount lets it go; meanwhile reads and look-ups are
// answered.
TEST(HangingMount, HungWritesWaitUntilReleasedWhileReadsGoOn) {
    Descriptors d;
    std::vector<std::future<int>> calls; // ended after the mount, which lets every call go
    HangingMount m;
    if (!m.unavailable().empty()) GTEST_SKIP() << "no mount: " << m.unavailable();
    m.releaseAfter(20s); // a call that does not come back fails the test rather than hanging it
    put(m.source("plain.txt"), "read");
    const std::vector<WriteOp> ops = writeOps(m, d);
    for (const WriteOp& op : ops)
        op.prepare();
    m.hangWrites();
    for (const WriteOp& op : ops)
        calls.push_back(std::async(std::launch::async, op.run));
    std::this_thread::sleep_for(300ms);
    for (size_t i = 0; i < ops.size(); ++i)
        EXPECT_EQ(calls[i].wait_for(0s), std::future_status::timeout) << ops[i].what << " did not wait";
    EXPECT_EQ(contents(m.path("plain.txt")), "read");
    EXPECT_TRUE(fs::exists(m.path("write/f")));
    EXPECT_FALSE(fs::is_empty(m.path("")));
    for (size_t i = 0; i < ops.size(); ++i)
        EXPECT_EQ(calls[i].wait_for(0s), std::future_status::timeout) << ops[i].what << " went on unreleased";

    m.release();
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(ops[i].what);
        ASSERT_EQ(calls[i].wait_for(10s), std::future_status::ready);
        EXPECT_EQ(calls[i].get(), 0);
        EXPECT_TRUE(ops[i].landed());
    }
}

// A hung write goes on in each other way a test lets it: writes answered again, the guard's time up, or
// the mount's end (which must come even while it hangs).
TEST(HangingMount, AHungWriteGoesOnWhenAnsweredAtTheGuardsLimitAndAtTheEnd) {
    struct Case {
        const char* what;
        std::chrono::milliseconds guard;
        std::function<void(std::optional<HangingMount>&)> letGo;
    };
    const Case cases[] = {
        {"answerWrites", 20s, [](std::optional<HangingMount>& m) { m->answerWrites(); }},
        {"releaseAfter", 1500ms, [](std::optional<HangingMount>&) {}},
        {"the mount's end", 20s, [](std::optional<HangingMount>& m) { m.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Descriptors d;
        std::future<ssize_t> call;
        std::optional<HangingMount> m(std::in_place);
        if (!m->unavailable().empty()) GTEST_SKIP() << "no mount: " << m->unavailable();
        int* const fd = d.slot();
        *fd = ::open(m->path("f").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(*fd, 0);
        m->releaseAfter(c.guard);
        m->hangWrites();
        call = std::async(std::launch::async, [fd] { return ::write(*fd, "late", 4); });
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(call.wait_for(0s), std::future_status::timeout);
        c.letGo(m);
        ASSERT_EQ(call.wait_for(10s), std::future_status::ready);
        if (m) {
            EXPECT_EQ(call.get(), 4);
            EXPECT_EQ(contents(m->source("f")), "late");
        }
    }
}

// A program killed while its write hangs (a fatal signal: KILL, or a TERM it does not take) ends at once, as
// on a share; its write does not hold it in the kernel until the mount lets writes go. A signal it takes
// leaves its write waiting (the kernel holds that signal, and a TERM after it, until the write is done: only
// a KILL ends it then). And the mount goes on hanging the writes of others.
TEST(HangingMount, AProgramKilledWhileItsWriteHangsEnds) {
    struct Case {
        int signal;
        bool takenFirst; // a signal the writer takes comes first
    };
    for (const Case c : {Case{SIGKILL, true}, Case{SIGTERM, false}}) {
        SCOPED_TRACE(c.signal);
        std::optional<HangingMount> mount(std::in_place);
        HangingMount& m = *mount;
        if (!m.unavailable().empty()) GTEST_SKIP() << "no mount: " << m.unavailable();
        m.releaseAfter(20s);
        const fs::path folder = m.path("").parent_path().parent_path();
        const std::string file = m.path("f").string();
        put(m.source("other"), "other");
        m.hangWrites();
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            struct sigaction taken {};
            taken.sa_handler = [](int) {};
            ::sigaction(SIGUSR2, &taken, nullptr);
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
            ::_exit(fd >= 0 && ::write(fd, "never", 5) == 5 ? 0 : 1);
        }
        std::this_thread::sleep_for(300ms);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the write did not hang";
        if (c.takenFirst) {
            ::kill(writer, SIGUSR2);
            std::this_thread::sleep_for(300ms);
            ASSERT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "a signal the writer takes let its write go";
        }
        const auto killed = std::chrono::steady_clock::now();
        ::kill(writer, c.signal);
        while (::waitpid(writer, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() - killed < 5s)
            std::this_thread::sleep_for(10ms);
        EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s) << "held in the kernel by its hung write";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal);

        std::future<int> another =
            std::async(std::launch::async, [&m] { return errnoOf(::truncate(m.path("other").c_str(), 1)); });
        EXPECT_EQ(another.wait_for(300ms), std::future_status::timeout) << "the mount no longer hangs writes";
        m.release();
        EXPECT_EQ(another.get(), 0);
        EXPECT_EQ(contents(m.source("other")), "o");
        // Its end takes it and its folder away.
        mount.reset();
        EXPECT_FALSE(fs::exists(folder)) << folder;
    }
}

// While a test's mount hangs statfs, another process on the machine (one in the mount namespace of the
// process that started the test, as every other process is) does not list it, and asks every mount it lists
// for its free space, as df does, without waiting; the test's own free-space query meanwhile still hangs.
TEST(HangingMount, WhileItHangsStatfsNoProcessOutsideTheTestSeesItOrWaitsOnIt) {
    if (!machineAllowsAMountNamespace())
        GTEST_SKIP() << "this machine allows no mount namespace of a test's own";
    std::future<int> inside; // ended after the mount, which lets it go
    HangingMount m;
    if (!m.unavailable().empty()) GTEST_SKIP() << "no mount: " << m.unavailable();
    // Should the outside process wait on the mount after all, it fails the test at this limit instead of
    // hanging it.
    m.releaseAfter(60s);
    const std::string point = m.path("").parent_path().string();
    const std::string outside = "/proc/" + std::to_string(::getppid());
    const int outsideNamespace = ::open((outside + "/ns/mnt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(outsideNamespace, 0) << std::strerror(errno);

    m.hangStatfs();
    inside = std::async(std::launch::async, [point] {
        struct statvfs st {};
        return ::statvfs(point.c_str(), &st);
    });
    std::vector<std::string> points;
    for (const MountEntry& mount : mountsIn(contents(outside + "/mountinfo"))) {
        EXPECT_NE(mount.point, point) << "the test's mount is seen outside it";
        // Mounts of other test runs on the machine that have no namespace of their own may hang at any
        // time; ours, seen there, would be asked.
        if (mount.source != "hangfs" || mount.point == point) points.push_back(mount.point);
    }
    ASSERT_FALSE(points.empty());

    const pid_t asker = ::fork();
    ASSERT_GE(asker, 0);
    if (asker == 0) {
        // Only system calls between the fork and the end: the test has other threads.
        if (::setns(outsideNamespace, CLONE_NEWNS) != 0) ::_exit(2);
        for (const std::string& p : points) {
            struct statfs st {};
            ::statfs(p.c_str(), &st);
        }
        ::_exit(0);
    }
    ::close(outsideNamespace);
    int status = 0;
    ASSERT_EQ(::waitpid(asker, &status, 0), asker);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(inside.wait_for(0s), std::future_status::timeout)
        << "the test's own statfs did not hang, or the outside process waited until it was let go";
}
