// What a long list costs: the lists the program keeps one entry per line
// (mp3.tmp and Timersettings2.tmp, read at every start; playlist files,
// loaded from the playlist window) filled three ways, each read through the
// program's own code:
//
//   real      a real playlist: 500 music paths, 40 scenarios
//   cap       the most entries a list may hold: 100,000 music paths
//   letters   16 MB of one-letter lines: five and a half million entries,
//             under the byte limit, past the entry limit
//
// 1. The whole start of ovalis6 (a process on a fresh copy of the built
//    program folder, past the system check, headless) with both lists of the
//    start filled: the time until the main window is shown and the peak
//    memory of the process by then. It is then ended as a session's end
//    would end it, and the lists are compared with what they held: a list
//    that was refused stays byte for byte as it was.
// 2. The playlist window's Load with the list as a .plf (a process of its
//    own on a started main window): how long the window is held, and the
//    peak memory before and after.
//
// Everything runs on one core. Targets for the letters: the start under 5 s
// and 400 MB, the Load well under a second.
//
//   list_cap_bench [runs]        (default 3; the median is shown)
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "media/frmList.h"
#include "platform/files.h"
#include "platform/testing/testprogram.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ovalis;

namespace {

// The peak resident memory of a process, in MB, from its status; -1 when
// it cannot be read.
double peakMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').at(0).toDouble() / 1024;
    return -1;
}

QByteArray musicList(int entries) {
    QByteArray out;
    for (int i = 0; i < entries; ++i)
        out += QStringLiteral("/home/user/Music/Artist %1/Album %2/%3 - Track title %4.mp3\r\n")
                   .arg(i / 100)
                   .arg(i / 10)
                   .arg(i % 10 + 1, 2, 10, QLatin1Char('0'))
                   .arg(i)
                   .toUtf8();
    return out;
}

QByteArray scenarioList(int entries) {
    QByteArray out;
    for (int i = 0; i < entries; ++i)
        out += QStringLiteral("/opt/ovalis6/config/scenarios/Evening %1.snl\r\n").arg(i).toUtf8();
    return out;
}

struct Lists {
    const char* name;
    QByteArray mp3;
    QByteArray scenarios;
};

std::vector<Lists> cases() {
    const QByteArray letters = QByteArray("x\r\n").repeated(kMaxLineListBytes / 3);
    return {{"real", musicList(500), scenarioList(40)},
            {"cap", musicList(int(kMaxLineListEntries)), scenarioList(int(kMaxLineListEntries))},
            {"letters", letters, letters}};
}

bool copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    for (const QFileInfo& entry :
         QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Start {
    double ms = -1;
    double mb = -1;
    bool kept = false; // the lists are as they were after the exit
};

Start oneStart(const Lists& lists) {
    Start result;
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/program");
    if (!copyTree(QFileInfo(QStringLiteral(OVALIS_PROGRAM)).absolutePath(), folder)) return result;
    const QString config = dir.path() + QStringLiteral("/config/ovalis6");
    QDir().mkpath(config);
    if (!writeFile(config + QStringLiteral("/ovalis6.ini"), "[Options]\nShow Tips at Start2=1\n") ||
        !writeFile(folder + QStringLiteral("/mp3.tmp"), lists.mp3) ||
        !writeFile(folder + QStringLiteral("/Timersettings2.tmp"), lists.scenarios))
        return result;

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVALIS_STARTUP_PROBE"), QStringLiteral("stay"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    process.start(folder + QStringLiteral("/ovalis6"), {});
    QByteArray out;
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        process.waitForReadyRead(5);
        out += process.readAllStandardOutput();
        if (out.contains("shown")) {
            result.ms = double(clock.nsecsElapsed()) / 1e6;
            result.mb = peakMb(process.processId());
            break;
        }
    }
    // Ended as a session's end ends it: through the exit routine, which
    // writes the lists it read.
    process.terminate();
    if (!process.waitForFinished(60000)) process.kill();
    result.kept = readFile(folder + QStringLiteral("/mp3.tmp")) == lists.mp3 &&
                  readFile(folder + QStringLiteral("/Timersettings2.tmp")) == lists.scenarios;
    return result;
}

// In a process of its own: the playlist window loads `plf`. Prints
// "<ms> <entries> <peak MB before> <peak MB after>".
int loadPlaylist(const QString& plf) {
    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    t.dialogs().answerEveryMsgBox(vbOK);
    Forms f(t.program());
    f.frmmain();
    frmList& list = f.frmList();
    const double before = peakMb(QCoreApplication::applicationPid());
    t.dialogs().answerFileDialog(plf);
    QElapsedTimer clock;
    clock.start();
    list.command7_Click();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("%.1f %d %.1f %.1f\n", ms, list.List2.ListCount(), before,
                peakMb(QCoreApplication::applicationPid()));
    return 0;
}

struct Load {
    double ms = -1;
    int entries = -1;
    double before = -1, after = -1;
};

Load oneLoad(const QByteArray& contents) {
    Load result;
    QTemporaryDir dir;
    const QString plf = dir.path() + QStringLiteral("/list.plf");
    if (!writeFile(plf, contents)) return result;
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--plf"), plf});
    if (!process.waitForFinished(120000)) return result;
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 4) return result;
    return {fields[0].toDouble(), fields[1].toInt(), fields[2].toDouble(), fields[3].toDouble()};
}

template <class T, class Key> T median(std::vector<T> runs, Key key) {
    std::sort(runs.begin(), runs.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--plf") == 0) return loadPlaylist(QString::fromLocal8Bit(argv[2]));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof(one), &one); // the programs started inherit it

    std::printf("Lists read through the program's own code, one core, median of %d runs\n\n", runs);
    std::printf("%-8s %10s %10s | %-28s | %-30s\n", "list", "entries", "MB", "start of ovalis6 (both lists)",
                "playlist window's Load (.plf)");
    bool ok = true;
    for (const Lists& lists : cases()) {
        std::vector<Start> starts;
        std::vector<Load> loads;
        for (int i = 0; i < runs; ++i) {
            starts.push_back(oneStart(lists));
            loads.push_back(oneLoad(lists.mp3));
        }
        const Start s = median(starts, [](const Start& r) { return r.ms; });
        const Load l = median(loads, [](const Load& r) { return r.ms; });
        const bool kept = std::all_of(starts.begin(), starts.end(), [](const Start& r) { return r.kept; });
        std::printf(
            "%-8s %10lld %10.1f | %7.0f ms %6.0f MB peak %s | %7.1f ms %7d loaded, peak %4.0f -> %4.0f MB\n",
            lists.name, static_cast<long long>(lists.mp3.count('\n')), double(lists.mp3.size()) / (1 << 20),
            s.ms, s.mb, kept ? "kept" : "REWRITTEN", l.ms, l.entries, l.before, l.after);
        if (s.ms < 0 || l.ms < 0) ok = false;
        if (qstrcmp(lists.name, "letters") == 0 && (s.ms > 5000 || s.mb > 400 || !kept || l.entries != 0))
            ok = false;
    }
    std::printf("\n'kept': both lists byte for byte as they were after the exit (a refused list is not\n"
                "written back; an accepted one is written back with the same entries)\n");
    return ok ? 0 : 2;
}
