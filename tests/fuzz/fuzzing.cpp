// The entry points of every fuzz target: libFuzzer's when built as a fuzzer,
// a main() that runs seeds and files otherwise.
#include "fuzzing.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ovalis::fuzz {

void Seeds::add(const QString& name, const QByteArray& contents) {
    QFile file(m_folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        fail(__FILE__, __LINE__, "seed written", file.fileName());
}

void Seeds::addFile(const QString& name, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "seed source readable", path);
    add(name, file.readAll());
}

test::TestProgram& testProgram() {
    // Never destroyed: the windows it holds must not outlive the application
    // at exit, and a pointer kept here is not a leak.
    static test::TestProgram* program = [] {
        auto* p = new test::TestProgram;
        p->dialogs().answerEveryMsgBox(vbOK);
        // The scratch folder goes at exit all the same.
        std::atexit([] { QFileInfo(testProgram().folder()).dir().removeRecursively(); });
        return p;
    }();
    return *program;
}

QString writeInput(const QString& relative, const QByteArray& data) {
    const QString path = testProgram().folder() + u'/' + relative;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        fail(__FILE__, __LINE__, "input written", path);
    return path;
}

void unloadNow(Form& window) {
    if (!window.Unload()) fail(__FILE__, __LINE__, "the window unloads");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void fail(const char* file, int line, const char* rule, const QString& detail) {
    std::fprintf(stderr, "%s:%d: broken: %s%s%s\n", file, line, rule, detail.isEmpty() ? "" : ": ",
                 qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

namespace {

// Windows need an application; headless unless a platform is asked for.
void makeApplication(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static char* appArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("fuzz"), nullptr};
    static QApplication* app = new QApplication(appArgc, appArgv);
    (void)app;
}

// `--seeds FOLDER`: write the seeds and stop.
void writeSeedsIfAsked(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seeds") != 0) continue;
        const QString folder = QString::fromLocal8Bit(argv[i + 1]);
        QDir().mkpath(folder);
        Seeds seeds(folder);
        writeSeeds(seeds);
        std::exit(0);
    }
}

#ifndef OVALIS_LIBFUZZER
// libFuzzer reads its inputs itself; only the seed-test main below needs this.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "input readable", path);
    return file.readAll();
}
#endif

} // namespace

} // namespace ovalis::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ovalis::fuzz::makeApplication(*argc, *argv);
    ovalis::fuzz::writeSeedsIfAsked(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ovalis::fuzz::fuzzOne(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}

#ifndef OVALIS_LIBFUZZER
// Without libFuzzer: each argument is an input file or a folder of them;
// with none, the target's own seeds are written to a scratch folder and run.
int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList inputs;
    QTemporaryDir scratch;
    if (argc < 2) {
        ovalis::fuzz::Seeds seeds(scratch.path());
        ovalis::fuzz::writeSeeds(seeds);
        inputs << scratch.path();
    }
    for (int i = 1; i < argc; ++i)
        inputs << QString::fromLocal8Bit(argv[i]);
    int count = 0;
    for (const QString& input : inputs) {
        QStringList files;
        if (QFileInfo(input).isDir()) {
            QDirIterator it(input, QDir::Files);
            while (it.hasNext())
                files << it.next();
            files.sort();
        } else {
            files << input;
        }
        for (const QString& file : files) {
            ovalis::fuzz::fuzzOne(ovalis::fuzz::contentsOf(file));
            ++count;
        }
    }
    if (count == 0) ovalis::fuzz::fail(__FILE__, __LINE__, "at least one input");
    std::printf("%d inputs passed\n", count);
    return 0;
}
#endif
