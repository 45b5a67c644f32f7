// What a machine with many mounts (snaps, containers, automounts) costs the disk questions, against one with
// none; each through the program's own code, on a mount table the bench writes (the walk reads nothing else
// of the machine's mounts), on one core:
//
// 1. The walk of a path to the disk it leads to: a file seven folders deep, through a link, with 320 mounts
//    in the table beside none.
// 2. The listing of a folder of 2,000 links into a share (a folder the table names as a mount point), sizes
//    and dates read as the file boxes read them: the CPU time of the listing (the pool's threads included),
//    with 320 mounts and with none, against the listing as it was before links onto another disk were asked
//    on that disk (every entry looked at through its link, in place).
// 3. The file box opened on that folder and closed, thirty times: the resident memory and the window's heap
//    in use after the closes, the thirtieth against the second, then after the heap has been trimmed by
//    hand (the floor); then the same on 2,000 links into a FUSE share that answers each look-up in 10 ms,
//    where the box is closed long before the share has answered for every link, and once it has.
//
//   mounts_bench [walks]        (default 20000)
#include "common/windowbench.h"
#include "platform/disk/folderlisting.h"
#include "platform/disk/mounttable.h"
#include "platform/disk/pathwalk.h"
#include "platform/disk/poollookups.h"
#include "platform/filebox.h"
#include "support/hangingmount.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace ovalis;
using ovalis::bench::residentMb;
using ovalis::bench::serveUntil;
using ovalis::testing::HangingMount;

namespace {

constexpr int kMounts = 320;
constexpr int kLinks = 2000;

constexpr int kOpenings = 30;

// What the heap of the window's thread has handed out and not had back, in KB.
double heapInUseKb() {
    return double(mallinfo2().uordblks) / 1024.0;
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A table with the root, `share` and `extra` mounts elsewhere, put in the place of the machine's own.
class Table {
public:
    Table(const QString& share, int extra) {
        QByteArray lines = "/dev/bench1 / ext4 rw 0 0\n";
        lines += "nas:/pictures " + QFile::encodeName(share) + " nfs4 rw 0 0\n";
        for (int i = 0; i < extra; ++i)
            lines += "/dev/loop" + QByteArray::number(i) + " /snap/app" + QByteArray::number(i) +
                     "/current squashfs ro 0 0\n";
        QFile file(m_dir.filePath(QStringLiteral("mounts")));
        if (file.open(QIODevice::WriteOnly)) file.write(lines);
        file.close();
        m_table = std::make_unique<MountTable>(file.fileName());
        m_table->entries();
        m_was = MountTable::replaceCurrent(m_table.get());
    }
    ~Table() {
        lookupClient().waitIdle();
        MountTable::replaceCurrent(m_was);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<MountTable> m_table;
    MountTable* m_was = nullptr;
};

// The listing as it was before: each entry that is not a plain file or folder looked at through its link,
// in place, sizes and dates with it.
qsizetype listingBefore(const QString& folder) {
    qsizetype kept = 0;
    std::vector<QString> names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return 0;
    const int at = ::dirfd(dir);
    struct stat info {};
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (::fstatat(at, entry->d_name, &info, 0) != 0) continue;
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
        names.push_back(QFile::decodeName(entry->d_name));
        ++kept;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return kept;
}

// The median CPU time of `runs` calls of `work`, in ms.
double medianCpuMs(int runs, const std::function<void()>& work) {
    std::vector<double> took;
    for (int run = 0; run < runs; ++run) {
        const double start = cpuSeconds();
        work();
        took.push_back((cpuSeconds() - start) * 1000);
    }
    std::sort(took.begin(), took.end());
    return took[took.size() / 2];
}

// The file box on `links`, opened and closed thirty times, as a user opens it and closes it again once it
// is listed: what each opening keeps shows as the memory after the thirtieth against the second (the first
// makes what every box shares). The window's heap in use shows it where the resident memory hides it in pages
// already held.
void openBoxes(const QString& links, const char* share) {
    std::printf("file box on %d links into %s, opened and closed; resident memory in MB, the window's heap "
                "in use in KB\n",
                kLinks, share);
    std::printf("  at the start:          %7.1f   %8.1f\n", residentMb(), heapInUseKb());
    double second[2] = {};
    for (int run = 1; run <= kOpenings; ++run) {
        {
            FileBox box(FileBox::Request{FileBox::Mode::Open, {}, {}, 1, links, {}, {}, {}});
            box.show();
            serveUntil([&] { return !box.reading(); });
        }
        serveUntil([] { return true; });
        if (run == 2) second[0] = residentMb(), second[1] = heapInUseKb();
        if (run <= 2 || run % 5 == 0)
            std::printf("  closed, %2d:            %7.1f   %8.1f\n", run, residentMb(), heapInUseKb());
    }
    std::printf("  the %dth against the 2nd: %+5.1f MB   %+8.1f KB\n", kOpenings, residentMb() - second[0],
                heapInUseKb() - second[1]);
    malloc_trim(0);
    std::printf("  trimmed by hand:       %7.1f   %8.1f\n", residentMb(), heapInUseKb());
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise: on a desktop's display (xcb), with its icon theme, the file box draws
    // what it draws there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The first core the bench was let run on (taskset), not core 0, which may be another run's.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int core = 0;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        while (core < CPU_SETSIZE - 1 && !CPU_ISSET(core, &allowed))
            ++core;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    sched_setaffinity(0, sizeof(one), &one); // the pool's threads inherit it
    QApplication app(argc, argv);
    const int walks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

    QTemporaryDir dir;
    const QString share = dir.filePath(QStringLiteral("nas"));
    const QString home = dir.filePath(QStringLiteral("home/me/Pictures/2024/summer/beach"));
    QDir().mkpath(share + QStringLiteral("/photos/summer"));
    QDir().mkpath(home);
    QFile::link(share + QStringLiteral("/photos"), dir.filePath(QStringLiteral("home/me/nas")));
    const QString walked = dir.filePath(QStringLiteral("home/me/nas/summer/beach.jpg"));
    const QString links = dir.filePath(QStringLiteral("home/me/Pictures/shared"));
    QDir().mkpath(links);
    for (int i = 0; i < kLinks; ++i) {
        const QString target = share + QStringLiteral("/photos/summer/%1.jpg").arg(i, 4, 10, QChar(u'0'));
        QFile file(target);
        if (file.open(QIODevice::WriteOnly)) file.write("jpeg");
        file.close();
        QFile::link(target, links + QStringLiteral("/%1.jpg").arg(i, 4, 10, QChar(u'0')));
    }
    {
        QFile file(share + QStringLiteral("/photos/summer/beach.jpg"));
        if (file.open(QIODevice::WriteOnly)) file.write("jpeg");
    }

    std::printf("One core; a table with the root and a share, and %d more mounts or none\n\n", kMounts);
    double walkNs[2] = {};
    double listMs[2] = {};
    for (const int extra : {0, kMounts}) {
        const Table table(share, extra);
        const int row = extra ? 1 : 0;
        // 1. The walk, step by step as the pool runs it.
        std::vector<double> took;
        for (int round = 0; round < 5; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < walks; ++i) {
                PathWalk walk(walked);
                while (walk.step()) {
                }
            }
            took.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count()) /
                           walks);
        }
        std::sort(took.begin(), took.end());
        walkNs[row] = took[2];
        // 2. The listing of the links.
        FolderReading reading;
        reading.details = true;
        listMs[row] = medianCpuMs(9, [&] { readFolderListing(links, reading); });
    }
    const double beforeMs = medianCpuMs(9, [&] { listingBefore(links); });
    std::printf("walk of %s (a link into the share), per walk:\n",
                qPrintable(QDir(dir.path()).relativeFilePath(walked)));
    std::printf("  no more mounts:      %8.2f us\n", walkNs[0] / 1000);
    std::printf("  %d more mounts:     %8.2f us   (%.2fx)\n\n", kMounts, walkNs[1] / 1000,
                walkNs[1] / walkNs[0]);
    std::printf("listing of %d links into the share, sizes and dates, CPU per listing (median of 9):\n",
                kLinks);
    std::printf("  each link looked at in place (before):   %8.1f ms\n", beforeMs);
    std::printf("  no more mounts:                          %8.1f ms   (%.2fx)\n", listMs[0],
                listMs[0] / beforeMs);
    std::printf("  %d more mounts:                         %8.1f ms   (%.2fx)\n\n", kMounts, listMs[1],
                listMs[1] / beforeMs);

    // 3. The file box on the links, opened and closed thirty times, with the many mounts; then on links into
    // a share that answers each look-up in 10 ms, as a busy one across a network does.
    {
        const Table table(share, kMounts);
        openBoxes(links, "the share in the table, which answers at once");
    }
    HangingMount slow;
    if (!slow.unavailable().empty()) {
        std::printf("\nno FUSE share here (%s): the box on a slow share is not measured\n",
                    slow.unavailable().c_str());
        return 0;
    }
    const QString onSlow = dir.filePath(QStringLiteral("home/me/Pictures/on the slow share"));
    QDir().mkpath(onSlow);
    QDir().mkpath(QString::fromStdString(slow.source("photos").string()));
    for (int i = 0; i < kLinks; ++i) {
        const std::string name = "photos/" + std::to_string(i) + ".jpg";
        QFile file(QString::fromStdString(slow.source(name).string()));
        if (file.open(QIODevice::WriteOnly)) file.write("jpeg");
        file.close();
        QFile::link(QString::fromStdString(slow.path(name).string()),
                    onSlow + QStringLiteral("/%1.jpg").arg(i));
    }
    slow.slowLookups(std::chrono::milliseconds(10));
    const Table table(QString::fromStdString(slow.path("").parent_path().string()), kMounts);
    std::printf("\n");
    openBoxes(onSlow, "a share that answers each look-up in 10 ms");
    glanceClient().waitIdle();
    serveUntil([] { return true; });
    std::printf("  once the share has answered every look asked of it: %7.1f\n", residentMb());
    return 0;
}
