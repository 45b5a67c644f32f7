// The programs asked to end with something other than a file at the name of
// a settings file's lock: the close stores what it can, says once what
// stands there, and ends with status 0.
#include "support/runningprogram.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>

using namespace ovalis::testing;

namespace {

// The node at `path`, not following a link: its type and inode.
std::pair<mode_t, ino_t> nodeAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {st.st_mode & S_IFMT, st.st_ino};
}

} // namespace

// A reader of the named pipe would wait for a writer for good and one of the
// link read zeros without end; the folder is no lock that anyone holds. The
// main program's exit says it in its one message, which a further request
// closes; the recorder's close prints it and ends.
TEST(SettingsLocksProcess, SomethingOtherThanAFileAtALocksNameHoldsNoCloseAndIsSaidOnce) {
    enum class Stands { Pipe, DeviceLink, Folder };
    const struct {
        const char* executable;
        const char* upLine;
        const char* lock;
        Stands stands;
        const char* said;
    } cases[] = {
        {OVALIS_PROGRAM, "shown", "Sonmiraovalis6.0.ini.lock", Stands::Pipe,
         "is a named pipe, not a regular file"},
        {OVALIS_PROGRAM, "shown", "Sonmiraovalis6.0.ini.lock", Stands::DeviceLink,
         "is a link to /dev/zero, which is a character device, not a regular file"},
        {OVALIS_PROGRAM, "shown", "Sonmiraovalis6.0.ini.lock", Stands::Folder,
         "is a folder, not a regular file"},
        // No sound server: the box that says its capture device cannot be opened is up.
        {OVALIS_RECORDER, "message box", "recorder.ini.lock", Stands::DeviceLink,
         "is a link to /dev/zero, which is a character device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.executable) + " " + c.said);
        RunningProgram run;
        run.executable = QString::fromUtf8(c.executable);
        run.upLine = c.upLine;
        const bool exitMessage = run.upLine == "shown";
        QString lock;
        run.prepare = [&](RunningProgram& r) {
            lock = r.config() + u'/' + QString::fromLatin1(c.lock);
            const QByteArray name = QFile::encodeName(lock);
            switch (c.stands) {
            case Stands::Pipe:
                ::mkfifo(name.constData(), 0600);
                break;
            case Stands::DeviceLink:
                QFile::link(QStringLiteral("/dev/zero"), lock);
                break;
            case Stands::Folder:
                ::mkdir(name.constData(), 0700);
                break;
            }
        };
        ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
        const auto node = nodeAt(lock);
        ASSERT_NE(node.first, mode_t(0));
        const QByteArray said = QFile::encodeName(lock) + ' ' + c.said;

        QElapsedTimer clock;
        clock.start();
        run.signal(SIGTERM);
        QByteArray printed;
        qint64 saidAfter = -1;
        // Said; and the main program's message up, where it shows one.
        while (clock.elapsed() < 20000 && run.process.state() != QProcess::NotRunning &&
               (saidAfter < 0 || (exitMessage && !run.out.contains("message box")))) {
            run.process.waitForReadyRead(50);
            printed += run.process.readAllStandardError();
            run.out += run.process.readAllStandardOutput();
            if (saidAfter < 0 && printed.contains(said)) saidAfter = clock.elapsed();
        }
        if (exitMessage) {
            // (Signals within half a second of the first are one request.)
            QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, 1000 - clock.elapsed())));
            run.signal(SIGTERM);
        }
        const bool ended = run.ended(10000);
        const qint64 endedAfter = clock.elapsed();
        printed += run.process.readAllStandardError();
        std::printf("said %lld ms after TERM; ended %lld ms after it\n", static_cast<long long>(saidAfter),
                    static_cast<long long>(endedAfter));
        EXPECT_TRUE(ended) << printed.toStdString();
        if (!ended) continue;
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit) << "killed by " << run.process.exitCode();
        EXPECT_EQ(run.process.exitCode(), 0);
        EXPECT_EQ(printed.count(said), 1) << printed.toStdString();
        if (exitMessage) EXPECT_EQ(run.out.count("message box"), 1) << run.out.toStdString();
        EXPECT_EQ(nodeAt(lock), node);
    }
}
