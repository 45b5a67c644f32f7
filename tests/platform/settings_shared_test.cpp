// The settings store with other programs on the same folder: real processes (settings_writer, the production
// store in a process of its own) and a real read-only mount.
#include "platform/settings.h"

#include "hangingmount.h"
#include "platform/fifoguard.h"
#include "platform/nodekinds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace ovalis;

namespace {

// Bounds a helper process's run: none takes more than a few seconds.
constexpr int kProcessLimitMs = 60000;

std::unique_ptr<QProcess> startWriter(const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(QStringLiteral(OVALIS_SETTINGS_WRITER));
    p->setArguments(args);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    return p;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

} // namespace

// Two programs each change their own keys many times a second, each write a re-read, a merge and a rename
// of the one file: neither ever puts in place a file built before the other's last save, so no key goes
// back to an older value, while they run or after.
TEST(SettingsAcrossPrograms, TwoProgramsChangingTheirOwnKeysLoseNone) {
    constexpr int kRounds = 150;
    QTemporaryDir dir;
    struct Writer {
        int first, last;
        std::unique_ptr<QProcess> process;
    };
    Writer writers[] = {{1, 5, nullptr}, {6, 10, nullptr}};
    for (Writer& w : writers)
        w.process = startWriter(
            {dir.path(), QString::number(w.first), QString::number(w.last), QString::number(kRounds)});
    for (Writer& w : writers) {
        SCOPED_TRACE(w.first);
        ASSERT_TRUE(w.process->waitForFinished(kProcessLimitMs));
        EXPECT_EQ(w.process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(w.process->exitCode(), 0) << "a save failed";
        EXPECT_EQ(w.process->readAllStandardOutput().trimmed().toStdString(), "stale 0");
    }
    IniSettingsStore after(dir.path());
    for (const Writer& w : writers)
        for (int key = w.first; key <= w.last; ++key)
            EXPECT_EQ(after.GetSetting("HotKeys", QString(), QString::number(key)).toStdString(),
                      QStringLiteral("%1:%2").arg(key).arg(kRounds).toStdString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"HotKeys.ini"});
}

// A program holds the file's lock (it is in the middle of its save, or hangs there): the timer's write
// leaves the change for its next tick, and the end of the run, having waited a while, says the save
// failed and keeps the file as it was. A holder that is killed frees the file for the next write at once.
TEST(SettingsAcrossPrograms, AHeldLockWaitsForTheNextTickTheEndSaysSoAndAKilledHolderFreesIt) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/ovalis6.ini";
    QFile seed(file);
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("[Options]\nk=old\n");
    seed.close();
    auto holder = startWriter({"--hold", dir.path(), "ovalis6"});
    ASSERT_TRUE(holder->waitForReadyRead(kProcessLimitMs));
    ASSERT_EQ(holder->readLine().trimmed(), "held");

    IniSettingsStore s(dir.path());
    QStringList told;
    s.setSaveFailureHandler([&](const QString& reason) { told << reason; });
    s.SaveSetting("ovalis6", "Options", "k", "new");
    s.flushIfFree();
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(s.flushPending()) << "left for the next tick";
    EXPECT_EQ(bytesOf(file), "[Options]\nk=old\n");

    s.flush();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("Could not write " + file +
                                   ": another program (settings_writer, process " +
                                   QString::number(holder->processId())))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].endsWith("kept it locked for more than 3 seconds")) << told[0].toStdString();
    EXPECT_EQ(bytesOf(file), "[Options]\nk=old\n");
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "k"), "new") << "kept for the run";

    holder->kill();
    ASSERT_TRUE(holder->waitForFinished(kProcessLimitMs));
    ASSERT_TRUE(QFile::exists(file + ".lock")) << "left behind by the killed holder";
    s.flushIfFree();
    EXPECT_EQ(bytesOf(file), "[Options]\nk=new\n");
    EXPECT_FALSE(QFile::exists(file + ".lock"));
    EXPECT_EQ(told.size(), 1);
}

// A lock file that names this very process, which holds no lock: a run that
// crashed left it and this one was given its process number again. It is
// stale, as one of a process that is gone: the save goes in at once, and
// nothing says "another program".
TEST(SettingsAcrossPrograms, ALockNamingThisVeryProcessIsStale) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/ovalis6.ini";
    QByteArray left;
    {
        QLockFile crashed(file + ".lock");
        ASSERT_TRUE(crashed.tryLock(0));
        QFile lock(file + ".lock");
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        left = lock.readAll();
    }
    QFile lock(file + ".lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(left);
    lock.close();

    IniSettingsStore s(dir.path());
    QStringList told;
    s.setSaveFailureHandler([&](const QString& reason) { told << reason; });
    s.SaveSetting("ovalis6", "Options", "k", "new");
    s.flushIfFree();
    EXPECT_FALSE(s.flushPending());
    s.flush();
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
    EXPECT_TRUE(bytesOf(file).contains("k=new\n")) << bytesOf(file).toStdString();
    EXPECT_FALSE(QFile::exists(file + ".lock"));
}

// Something other than a file at the lock's name, which no program makes: it
// is never opened or read (a reader would wait on the pipe for good), the
// timer's save and the end's each fail at once, said once, saying what
// stands there; the file keeps what it held, the run keeps the value, and
// the node stays as it was. So with a lock left behind by a process that is
// gone, when something other than a file stands where the lock that guards
// its removal goes.
TEST(SettingsAcrossPrograms, SomethingOtherThanAFileAtTheLocksNameIsSaidAndNeverOpened) {
    enum class Stands { Pipe, DeviceLink, Folder };
    const struct {
        Stands stands;
        bool guard; // at the removal's guard, beside a lock left behind
        const char* said;
    } cases[] = {
        {Stands::Pipe, false, "its lock file %1 is a named pipe, not a regular file"},
        {Stands::DeviceLink, false,
         "its lock file %1 is a link to /dev/null, which is a character device, not a regular file"},
        {Stands::Folder, false, "its lock file %1 is a folder, not a regular file"},
        {Stands::Pipe, true, "beside its lock file, %1.rmlock is a named pipe, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        QTemporaryDir dir;
        const QString file = dir.path() + "/ovalis6.ini";
        const QString lock = file + ".lock";
        const QString node = c.guard ? lock + ".rmlock" : lock;
        QFile seed(file);
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write("[Options]\nk=old\n");
        seed.close();
        if (c.guard) {
            // A process number no process has.
            QFile left(lock);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            left.write("2147483646\nsettings_writer\n\n");
        }
        std::optional<test::FifoGuard> pipe;
        if (c.stands == Stands::Pipe)
            ASSERT_TRUE(pipe.emplace(QFile::encodeName(node).toStdString()).made());
        else if (c.stands == Stands::Folder)
            ASSERT_TRUE(test::makeNode(test::NodeKind::Folder, node));
        else
            ASSERT_TRUE(QFile::link("/dev/null", node));
        const auto was = test::identityOf(node);

        IniSettingsStore s(dir.path());
        QStringList told;
        s.setSaveFailureHandler([&](const QString& reason) { told << reason; });
        s.SaveSetting("ovalis6", "Options", "k", "new");
        s.flushIfFree();
        s.flush();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].toStdString(),
                  ("Could not write " + file + ": " + QString::fromLatin1(c.said).arg(lock)).toStdString());
        EXPECT_EQ(s.GetSetting("ovalis6", "Options", "k"), "new");
        EXPECT_EQ(bytesOf(file), "[Options]\nk=old\n");
        EXPECT_EQ(test::identityOf(node), was);
        if (pipe) EXPECT_FALSE(pipe->readerWaited());
    }
}

// A settings folder on a read-only mount, where no lock file can be made: the values are read, and a save
// fails at once, saying why, as it would without a lock.
TEST(SettingsAcrossPrograms, AReadOnlyMountIsReadAndItsSavesSayWhy) {
    ovalis::testing::HangingMount mount(ovalis::testing::HangingMount::kAfter,
                                        ovalis::testing::HangingMount::Access::ReadOnly);
    if (!mount.unavailable().empty()) GTEST_SKIP() << "no mount: " << mount.unavailable();
    QFile seed(QString::fromStdString(mount.source("ovalis6.ini").string()));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("[Options]\nk=old\n");
    seed.close();
    const QString folder = QString::fromStdString(mount.path("").string());
    const QString file = QDir::cleanPath(folder + "/ovalis6.ini");

    IniSettingsStore s(QDir::cleanPath(folder));
    QStringList told;
    s.setSaveFailureHandler([&](const QString& reason) { told << reason; });
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "k"), "old");
    s.SaveSetting("ovalis6", "Options", "k", "new");
    s.flushIfFree();
    EXPECT_EQ(told, QStringList{"Could not write " + file + ": Read-only file system"});
    s.flush();
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "k"), "new");
    EXPECT_EQ(bytesOf(file), "[Options]\nk=old\n");
}
