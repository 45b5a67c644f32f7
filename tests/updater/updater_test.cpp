#include "loopbackserver.h"
#include "platform/disk/answerpatience.h"
#include "platform/files.h"
#include "platform/nodekinds.h"
#include "platform/smalldisk.h"
#include "platform/testing/testprogram.h"
#include "support/hangingmount.h"
#include "support/polling.h"
#include "updater/Form3.h"
#include "updater/diskqueue.h"
#include "updater/forms.h"
#include "updater/webupdate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace ovalis;
using namespace ovalis::updater;
using ovalis::test::LoopbackHttpsServer;
using ovalis::test::LoopbackResponse;
using ovalis::test::LoopbackServerThread;
using ovalis::test::TestProgram;

// gcc says it builds with AddressSanitizer through a macro, clang through a
// feature test.
#if defined(__SANITIZE_ADDRESS__)
#define OVALIS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVALIS_UNDER_ASAN 1
#endif
#endif
#ifndef OVALIS_UNDER_ASAN
#define OVALIS_UNDER_ASAN 0
#endif

namespace {

const QByteArray kVersionPath = "/versionfiles/sonmiraovalis.txt";
const QByteArray kInstallerPath = "/filekicker/snmovalis.exe";

QByteArray installerBytes() {
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.append(char(i * 7 % 251));
    return bytes;
}

QByteArray versionFile(const QByteArray& version, const QByteArray& installer) {
    return version + "\n" + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + "\n";
}

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest() : t(programTitle(), programExeName()) {}

    void setHost(const QString& host) { setSetting(QStringLiteral("Update Host"), host); }
    void setSetting(const QString& key, const QString& value) {
        t.settings().SaveSetting(QStringLiteral("updater"), QStringLiteral("Settings"), key, value);
    }
    enum class Ends { Finished, Failed };
    // Presses "Update Now" and answers the box that must follow: "Finished"
    // with the information icon; or, for a check that failed, a warning that
    // says so and why, in the display's last words.
    void updateNow(Ends ends = Ends::Finished) {
        const std::size_t before = t.dialogs().calls().size();
        t.dialogs().answerMsgBox(vbOK);
        form().cmddownload_Click();
        ASSERT_EQ(t.dialogs().calls().size(), before + 1);
        const auto& box = t.dialogs().calls().back();
        EXPECT_EQ(box.title, "Sonmira Updater");
        if (ends == Ends::Finished) {
            EXPECT_EQ(box.prompt, "Finished");
            EXPECT_EQ(box.style, vbInformation);
            return;
        }
        const QString why =
            form().ctlWebUpdate->statusLines().value(form().ctlWebUpdate->statusLines().size() - 1);
        EXPECT_EQ(box.prompt, "The update failed.\n\n" + why);
        EXPECT_EQ(box.style, vbExclamation);
    }
    Form3& form() { return forms(t).Form3(); }
    QString display() { return form().ctlWebUpdate->statusLines().join(u'\n'); }
    QString log() { return QString::fromUtf8(t.readFile(QStringLiteral("download.log"))); }
    // Whatever the download left in the program folder, kept or temporary.
    QStringList installerFiles() {
        return QDir(t.folder()).entryList({QStringLiteral("snmovalis*")}, QDir::Files | QDir::Hidden);
    }

    TestProgram t;
    LoopbackHttpsServer server;
};

TEST(VersionsTest, ComparesDottedNumbersAsNumbers) {
    struct Case {
        const char *published, *installed;
        bool newer;
    };
    const Case cases[] = {
        {"6.0.1", "6.0.0", true},   {"6.0.10", "6.0.9", true}, {"10.0", "9.9.9", true},
        {"6.0.0", "6.0.0", false},  {"6.0", "6.0.0", false},   {"5.99.99", "6.0.0", false},
        {"6.0.0.1", "6.0.0", true}, {"6.a", "6.0.0", false},   {"", "6.0.0", false},
        {"6..1", "6.0.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.published), QString::fromLatin1(c.installed)), c.newer)
            << c.published << " vs " << c.installed;
}

TEST_F(UpdaterTest, UpToDateDownloadsNothing) {
    setHost(server.host());
    server.routes[kVersionPath] = {200, versionFile("6.0.0", "whatever"), {}, false};
    updateNow();
    EXPECT_TRUE(display().contains("Up to date")) << display().toStdString();
    EXPECT_TRUE(log().contains("Up to date"));
    EXPECT_EQ(server.requested, QList<QByteArray>{kVersionPath});
    EXPECT_TRUE(installerFiles().isEmpty());
}

TEST_F(UpdaterTest, NewerVersionIsSavedNotExecutableAndNotRun) {
    setHost(server.host());
    const QByteArray installer = installerBytes();
    server.routes[kVersionPath] = {200, versionFile("6.0.1", installer), {}, false};
    server.routes[kInstallerPath] = {200, installer, {}, false};
    updateNow();

    const QString saved = t.folder() + QStringLiteral("/snmovalis.exe");
    EXPECT_EQ(installerFiles(), QStringList{QStringLiteral("snmovalis.exe")});
    EXPECT_EQ(t.readFile(QStringLiteral("snmovalis.exe")), installer);
    const QFile::Permissions exec = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser;
    EXPECT_FALSE(QFile::permissions(saved) & exec);
    EXPECT_TRUE(display().contains("saved at " + saved)) << display().toStdString();
    EXPECT_TRUE(log().contains("saved at " + saved));
    EXPECT_TRUE(t.shell().started.empty());
    EXPECT_TRUE(t.shell().opened.isEmpty());
}

// The installer's name in the program folder a link to a device: the
// device stays as it was, and the updater says why nothing was saved.
TEST_F(UpdaterTest, AnInstallerNameThatLinksToADeviceLeavesTheDevice) {
    setHost(server.host());
    const QByteArray installer = installerBytes();
    server.routes[kVersionPath] = {200, versionFile("6.0.1", installer), {}, false};
    server.routes[kInstallerPath] = {200, installer, {}, false};
    const QString device = t.root() + QStringLiteral("/null");
    if (!test::makeNode(test::NodeKind::CharDevice, device))
        GTEST_SKIP() << "no device node can be made here";
    const auto before = test::identityOf(device);
    ASSERT_TRUE(QFile::link(device, t.folder() + QStringLiteral("/snmovalis.exe")));
    updateNow(Ends::Failed);
    EXPECT_EQ(test::identityOf(device), before) << "the device was replaced";
    EXPECT_TRUE(QFileInfo(t.folder() + QStringLiteral("/snmovalis.exe")).isSymLink());
    EXPECT_TRUE(display().contains("not a regular file")) << display().toStdString();
}

TEST_F(UpdaterTest, WrongChecksumKeepsNothing) {
    setHost(server.host());
    const QByteArray installer = installerBytes();
    server.routes[kVersionPath] = {200, versionFile("6.1", installer + "x"), {}, false};
    server.routes[kInstallerPath] = {200, installer, {}, false};
    updateNow(Ends::Failed);
    EXPECT_TRUE(installerFiles().isEmpty()) << installerFiles().join(' ').toStdString();
    EXPECT_TRUE(display().contains("SHA-256 does not match")) << display().toStdString();
    EXPECT_TRUE(log().contains("SHA-256 does not match"));
}

TEST_F(UpdaterTest, UnsafeOrMissingAddressesAreRefusedWithoutAConnection) {
    struct Case {
        QString host;
        const char* says;
    };
    const Case cases[] = {
        {"http://" + server.host(), "must use https"},
        {"ftp://" + server.host(), "must use https"},
        {"", "No update host is set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        setHost(c.host);
        updateNow(Ends::Failed);
        EXPECT_TRUE(display().contains(c.says)) << display().toStdString();
        EXPECT_TRUE(log().contains(c.says));
    }
    EXPECT_EQ(server.connections, 0);
}

TEST_F(UpdaterTest, RedirectToHttpAndBadVersionFilesFail) {
    setHost(server.host());
    const QByteArray installer = installerBytes();
    const QByteArray plain = "http://" + server.host().toLatin1() + "/plain.exe";
    struct Case {
        LoopbackResponse version;
        const char* says;
    };
    const Case cases[] = {
        {{301, {}, plain, false}, "could not be fetched"},
        {{404, "gone", {}, false}, "could not be fetched"},
        {{200, "6.0.1\n", {}, false}, "does not hold a version and a SHA-256"},
        {{200, "<html>six</html>\nabc", {}, false}, "does not hold a version and a SHA-256"},
    };
    server.routes[kInstallerPath] = {200, installer, {}, false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        server.routes[kVersionPath] = c.version;
        updateNow(Ends::Failed);
        EXPECT_TRUE(form().ctlWebUpdate->statusLines().last().contains(c.says)) << display().toStdString();
    }
    EXPECT_FALSE(server.requested.contains("/plain.exe"));
    EXPECT_FALSE(server.requested.contains(kInstallerPath));
    EXPECT_TRUE(installerFiles().isEmpty());
}

// No network: the check ends with a warning that it failed and why, never
// with "Finished".
TEST_F(UpdaterTest, ACheckThatCannotReachTheHostSaysItFailedAndWhy) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close(); // nothing listens there now: the connection is refused
    setHost(host);
    updateNow(Ends::Failed);
    EXPECT_EQ(t.dialogs().calls().back().prompt,
              "The update failed.\n\nFailed: the version file could not be fetched: Connection refused");
    EXPECT_TRUE(log().contains("could not be fetched: Connection refused")) << log().toStdString();
}

// The program folder on a share whose free-space queries no longer answer:
// the download goes on without the answer, saying so, and is kept; an
// answer that comes during the download is shown when it comes.
TEST_F(UpdaterTest, AFolderWhoseDiskDoesNotSayItsFreeSpaceHoldsNoDownload) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    // A disk that does not answer: the window waits for it no longer than it does in use.
    setAnswerPatience(kAnswerPatience);
    share.releaseAfter(std::chrono::seconds(60));
    const QString folder = QString::fromStdString(share.path("program").string());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray installer = installerBytes();
    server.routes[kVersionPath] = {200, versionFile("7.0", installer), {}, false};
    server.routes[kInstallerPath] = {200, installer, {}, false};
    share.hangStatfs();
    const auto start = [&](WebUpdate& control) {
        control.setVersionFileURL("https://" + server.host() + kVersionPath);
        control.setInstallerURL("https://" + server.host() + kInstallerPath);
        control.setLocalFolder(folder);
        control.setCurrentVersion(QStringLiteral("6.0.0"));
        control.Start();
        return control.statusLines().join(u'\n');
    };
    {
        WebUpdate control;
        const QString shown = start(control);
        EXPECT_TRUE(control.failure().isEmpty()) << shown.toStdString();
        EXPECT_TRUE(
            shown.contains("The free space in " + folder + " is not known yet; downloading meanwhile."))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains("saved at " + folder + "/snmovalis.exe")) << shown.toStdString();
    }
    EXPECT_EQ(QFile(folder + "/snmovalis.exe").size(), installer.size());

    // The server stops half-way; the share answers meanwhile: the display
    // fills in what it says.
    QFile::remove(folder + "/snmovalis.exe");
    server.routes[kInstallerPath].stallHalfway = true;
    WebUpdate control;
    control.setInactivityLimit(30 * 1000);
    control.onProgress = [&](qint64, qint64) { share.answerStatfs(); };
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (control.statusLines().join(u'\n').contains(" MB are free in " + folder + ".")) control.Cancel();
    });
    look.start(20);
    const QString shown = start(control);
    EXPECT_TRUE(shown.contains(" MB are free in " + folder + ".")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Cancelled; nothing was kept.")) << shown.toStdString();
}

// The program folder on a share whose writes stop answering: the window
// goes on answering all the while (the installer and the log are written off
// its thread), the display says the disk does not answer, and the download
// is kept once it does. A Cancel while the disk holds a write is taken at
// once; what was written goes once the disk answers.
TEST_F(UpdaterTest, AShareThatTakesNoWritesHoldsTheDownloadNotTheWindow) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    // Code that waited on the share would otherwise hang here for good.
    share.releaseAfter(std::chrono::seconds(30));
    const QString folder = QString::fromStdString(share.path("program").string());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray installer = installerBytes();
    server.routes[kVersionPath] = {200, versionFile("7.0", installer), {}, false};
    server.routes[kInstallerPath] = {200, installer, {}, false};
    const QString saved = folder + "/snmovalis.exe";
    const QString stalled = "The disk that holds " + folder + " does not answer; the download waits for it.";
    // The longest the window's event loop went without running a timer.
    const auto runWatched = [&](WebUpdate& control, const std::function<void()>& onEachTick) {
        control.setVersionFileURL("https://" + server.host() + kVersionPath);
        control.setInstallerURL("https://" + server.host() + kInstallerPath);
        control.setLocalFolder(folder);
        control.setLogFile(folder + "/download.log");
        control.setCurrentVersion(QStringLiteral("6.0.0"));
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestGap = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
            onEachTick();
        });
        tick.start(20);
        control.Start();
        return std::max(longestGap, sinceTick.elapsed());
    };

    {
        SCOPED_TRACE("the writes answer again");
        WebUpdate control;
        share.hangWrites();
        const qint64 gap = runWatched(control, [&] {
            if (control.statusLines().contains(stalled)) share.answerWrites();
        });
        const QString shown = control.statusLines().join(u'\n');
        EXPECT_LT(gap, 1000) << "ms the window did not answer";
        EXPECT_TRUE(control.failure().isEmpty()) << shown.toStdString();
        EXPECT_TRUE(shown.contains(stalled)) << shown.toStdString();
        EXPECT_TRUE(shown.contains("The disk that holds " + folder + " answers again."))
            << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("It has not been run; install it when you are ready."))
            << shown.toStdString();
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), installer);
        QFile log(folder + "/download.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains(stalled.toUtf8()));
    }
    ASSERT_TRUE(QFile::remove(saved));

    {
        SCOPED_TRACE("cancelled while a write hangs");
        // More than may wait for the disk: the transfer waits for it too, so
        // the Cancel comes during the transfer however fast the machine.
        server.routes[kInstallerPath] = {200, {}, {}, false, 8 * 1024 * 1024};
        WebUpdate control;
        control.onProgress = [&](qint64 received, qint64) {
            if (received > 0) share.hangWrites();
        };
        QElapsedTimer sinceCancel;
        const qint64 gap = runWatched(control, [&] {
            if (!sinceCancel.isValid() && control.statusLines().contains(stalled)) {
                sinceCancel.start();
                control.Cancel();
            }
        });
        const QString shown = control.statusLines().join(u'\n');
        EXPECT_LT(gap, 1000) << "ms the window did not answer";
        ASSERT_TRUE(sinceCancel.isValid()) << shown.toStdString();
        EXPECT_LT(sinceCancel.elapsed(), 2000) << "ms from the Cancel to the end of the check";
        EXPECT_TRUE(control.failure().isEmpty()) << shown.toStdString();
        EXPECT_TRUE(shown.contains("Cancelled; nothing was kept.")) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("What was written of the installer is removed once the disk that holds " +
                                   folder + " answers; the updater waits for that."))
            << shown.toStdString();
        share.answerWrites();
        QStringList left;
        ovalis::testing::eventually([&] {
            left = QDir(folder).entryList({QStringLiteral("snmovalis*")}, QDir::Files | QDir::Hidden);
            return left.isEmpty();
        });
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    }
}

TEST_F(UpdaterTest, CancelDuringADownloadLeavesNoPartialFile) {
    setHost(server.host());
    const QByteArray installer = installerBytes();
    server.routes[kVersionPath] = {200, versionFile("7.0", installer), {}, false};
    server.routes[kInstallerPath] = {200, installer, {}, true};
    WebUpdate& control = *form().ctlWebUpdate;
    qint64 receivedAtCancel = 0;
    control.onProgress = [&](qint64 received, qint64) {
        if (received <= 0 || !control.running()) return;
        receivedAtCancel = received;
        control.Cancel();
    };
    updateNow();
    EXPECT_GT(receivedAtCancel, 0);
    EXPECT_TRUE(installerFiles().isEmpty()) << installerFiles().join(' ').toStdString();
    EXPECT_TRUE(display().contains("Cancelled")) << display().toStdString();
}

// Close pressed while the installer arrives: the download is given up,
// nothing of it kept, and the window goes with no "Finished" (a box nobody
// asked for, which would hold the close until answered); the display says
// what became of it.
TEST_F(UpdaterTest, CloseDuringADownloadClosesWithoutFinished) {
    setHost(server.host());
    const QByteArray installer = installerBytes();
    server.routes[kVersionPath] = {200, versionFile("7.0", installer), {}, false};
    server.routes[kInstallerPath] = {200, installer, {}, true};
    bool ended = false;
    t.program().registry().onLastUnloaded = [&] { ended = true; };
    Form3& window = form();
    bool closed = false;
    window.ctlWebUpdate->onProgress = [&](qint64 received, qint64) {
        if (received <= 0 || closed) return;
        closed = true;
        window.cmdcancel_Click();
    };
    window.cmddownload_Click();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(t.dialogs().calls().empty()) << t.dialogs().calls().front().prompt.toStdString();
    EXPECT_FALSE(t.program().registry().isLoaded(QStringLiteral("Form3")));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(installerFiles().isEmpty()) << installerFiles().join(' ').toStdString();
    EXPECT_TRUE(log().contains("Cancelled; nothing was kept.")) << log().toStdString();
}

constexpr qint64 kMB = 1024 * 1024;

// The process's resident memory in kB: now, and at its peak since
// resetPeakMemory().
qint64 memoryKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
bool resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

TEST_F(UpdaterTest, AnInstallerAnnouncedAsTooLargeIsRefusedBeforeItsBody) {
    setHost(server.host());
    setSetting(QStringLiteral("Update Size Limit"), QStringLiteral("1"));
    server.routes[kVersionPath] = {200, versionFile("7.0", "x"), {}, false};
    server.routes[kInstallerPath] = {200, {}, {}, false, 3 * 1024 * kMB};
    qint64 taken = 0;
    form().ctlWebUpdate->onProgress = [&](qint64 received, qint64) { taken = received; };
    updateNow(Ends::Failed);
    EXPECT_EQ(form().ctlWebUpdate->installerSizeLimit(), kMB);
    EXPECT_TRUE(display().contains("larger than the 1 MB allowed")) << display().toStdString();
    EXPECT_TRUE(log().contains("larger than the 1 MB allowed"));
    EXPECT_EQ(taken, 0);
    EXPECT_TRUE(installerFiles().isEmpty()) << installerFiles().join(' ').toStdString();
}

// The server sends without end and faster than the window takes it: the
// window holds its thread as a slow disk would, until the server can push no
// more. Only the reply's bounded buffer (and the sockets') may wait in memory,
// and the body is dropped once it passes the limit.
TEST_F(UpdaterTest, ABodyPassingTheLimitIsAbortedInBoundedMemory) {
    setHost(server.host());
    setSetting(QStringLiteral("Update Size Limit"), QStringLiteral("16"));
    server.routes[kVersionPath] = {200, versionFile("7.0", "x"), {}, false};
    LoopbackResponse endless{200, {}, {}, false, 64 * 1024 * kMB};
    endless.noLength = true;
    server.routes[kInstallerPath] = endless;
    const bool peakKnown = resetPeakMemory();
    const qint64 before = memoryKb("VmRSS:");
    qint64 pushedWhileHeld = 0;
    qint64 taken = 0;
    form().ctlWebUpdate->onProgress = [&](qint64 received, qint64) {
        taken = received;
        if (pushedWhileHeld) return;
        // Until nothing more has gone out for 0.2 s (or 5 s have passed, or
        // far more than the buffers can hold).
        qint64 last = -1;
        for (int quiet = 0, i = 0; quiet < 8 && i < 200 && server.generatedSent < 512 * kMB; ++i) {
            quiet = server.generatedSent == last ? quiet + 1 : 0;
            last = server.generatedSent;
            QThread::msleep(25);
        }
        pushedWhileHeld = server.generatedSent;
    };
    {
        LoopbackServerThread serving(server);
        updateNow(Ends::Failed);
    }
    EXPECT_TRUE(display().contains("larger than the 16 MB allowed")) << display().toStdString();
    EXPECT_TRUE(installerFiles().isEmpty()) << installerFiles().join(' ').toStdString();
    EXPECT_LE(taken, 16 * kMB);
    // What the server got out while the window was held: the reply's buffer
    // and the two sockets' kernel buffers, not what a fast server can send.
    EXPECT_LT(pushedWhileHeld, 64 * kMB);
    EXPECT_LT(server.generatedSent, 96 * kMB);
#if !OVALIS_UNDER_ASAN
    // (AddressSanitizer keeps freed blocks aside, which says nothing here.)
    if (peakKnown && before > 0) {
        const qint64 peak = memoryKb("VmHWM:");
        EXPECT_LT(peak, 100 * 1024) << "kB at the peak";
        EXPECT_LT(peak - before, 64 * 1024) << "kB more at the peak than before";
    }
#else
    (void)peakKnown;
    (void)before;
#endif
}

TEST_F(UpdaterTest, AStalledBodyIsGivenUpAfterTheInactivityLimit) {
    setHost(server.host());
    const QByteArray installer = installerBytes();
    server.routes[kVersionPath] = {200, versionFile("7.0", installer), {}, false};
    server.routes[kInstallerPath] = {200, installer, {}, true};
    WebUpdate& control = *form().ctlWebUpdate;
    // A stall must end the wait long before the transfer's own limit; the
    // limit is long enough that a loaded machine's slow handshake and version
    // file are not taken for one.
    control.setTimeLimits(20 * 1000, 20 * 1000);
    control.setInactivityLimit(1500);
    qint64 taken = 0;
    control.onProgress = [&](qint64 received, qint64) { taken = received; };
    updateNow(Ends::Failed);
    EXPECT_GT(taken, 0);
    EXPECT_TRUE(display().contains("nothing of the installer arrived for 1.5 s, so it was given up"))
        << display().toStdString();
    EXPECT_TRUE(installerFiles().isEmpty()) << installerFiles().join(' ').toStdString();
}

// The steps after one that failed are skipped, all but those that must run whatever came before: the
// installer given up after a write the disk refused is removed, and nothing more is written into it.
TEST(DiskQueueTest, AFailedWriteSkipsTheWritesAfterItButNotTheRemovalOfTheInstaller) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("snmovalis.exe"));
    auto save = std::make_shared<PieceSave>();
    std::atomic<int> writesAfter{0};
    DiskQueue disk(target, {});
    disk.then([save, target] { return save->open(target); });
    disk.then([save] { return save->write("MZ"); }, 2);
    disk.then([] { return QStringLiteral("No space left on device"); }, 2);
    disk.then(
        [save, &writesAfter] {
            ++writesAfter;
            return save->write("more");
        },
        4);
    disk.then(
        [save] {
            save->discard();
            return QString();
        },
        0, DiskQueue::Run::Always);
    ASSERT_TRUE(ovalis::testing::eventually([&] { return disk.idle(); }));
    EXPECT_EQ(disk.failure().toStdString(), "No space left on device");
    EXPECT_EQ(writesAfter, 0);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// A real full disk (a small file system of its own) takes the download.
TEST(UpdaterFullDisk, AFullDiskIsReportedAsAWriteFailure) {
    const test::SmallDiskRun child =
        test::runOnSmallDisk(QStringLiteral("UpdaterFullDisk.FullDiskChild"), "1m");
    if (!child.ran) GTEST_SKIP() << "no private file system here: " << child.output.toStdString();
    EXPECT_TRUE(child.passed) << child.output.toStdString();
}

TEST(UpdaterFullDisk, FullDiskChild) {
    const QString folder = test::smallDiskFolder();
    if (folder.isEmpty()) GTEST_SKIP() << "runs inside AFullDiskIsReportedAsAWriteFailure";
    LoopbackHttpsServer server;
    QByteArray installer;
    for (int i = 0; i < 3 * kMB; ++i)
        installer.append(char(i * 7 % 251));
    server.routes[kVersionPath] = {200, versionFile("7.0", installer), {}, false};
    // Announced, the size is weighed against the free space before the body;
    // unannounced, the disk fills up under the download.
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "with a Content-Length" : "without a Content-Length");
        LoopbackResponse response{200, installer, {}, false};
        response.noLength = !announced;
        server.routes[kInstallerPath] = response;
        WebUpdate control;
        control.setVersionFileURL("https://" + server.host() + kVersionPath);
        control.setInstallerURL("https://" + server.host() + kInstallerPath);
        control.setLocalFolder(folder);
        control.setCurrentVersion(QStringLiteral("6.0.0"));
        qint64 taken = 0;
        control.onProgress = [&](qint64 received, qint64) { taken = received; };
        control.Start();
        const QString shown = control.statusLines().join(u'\n');
        EXPECT_TRUE(shown.contains("Failed: " + folder +
                                   "/snmovalis.exe could not be written: No space left on device"))
            << shown.toStdString();
        EXPECT_EQ(taken > 0, !announced);
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A web-update control that only notes what it is told.
class RecordingWebUpdate : public WebUpdate {
public:
    explicit RecordingWebUpdate(QStringList& calls) : m_calls(calls) {}
    void setVersionFileURL(const QString& v) override { m_calls << "version file " + v; }
    void setInstallerURL(const QString& v) override { m_calls << "installer " + v; }
    void setLocalFolder(const QString& v) override { m_calls << "folder " + v; }
    void setCurrentVersion(const QString& v) override { m_calls << "version " + v; }
    void setLogFile(const QString& v) override { m_calls << "log " + v; }
    void setConfirmDownload(bool on) override { m_calls << QStringLiteral("first %1").arg(on); }
    void setAutoRun(bool on) override { m_calls << QStringLiteral("second %1").arg(on); }
    void Start() override { m_calls << "Start"; }
    void Cancel() override { m_calls << "Cancel"; }

private:
    QStringList& m_calls;
};

class UpdaterWindowTest : public UpdaterTest {
protected:
    UpdaterWindowTest() {
        t.program().shared<WebUpdateMaker>().make = [this] { return new RecordingWebUpdate(calls); };
        form();
        calls.clear();
    }
    QStringList calls;
};

TEST_F(UpdaterWindowTest, UpdateNowGivesTheSevenSettingsInOrderThenStarts) {
    setHost("updates.example.org");
    updateNow();
    const QString folder = t.folder();
    const QStringList expected = {
        "version file https://updates.example.org/versionfiles/sonmiraovalis.txt",
        "installer https://updates.example.org/filekicker/snmovalis.exe",
        "folder " + folder,
        "version 6.0.0",
        "log " + folder + "/download.log",
        "first 1",
        "second 1",
        "Start",
    };
    EXPECT_EQ(calls, expected);
    // Each press repeats it.
    calls.clear();
    updateNow();
    EXPECT_EQ(calls, expected);
}

TEST_F(UpdaterWindowTest, CloseCancelsAndEndsTheProgram) {
    bool ended = false;
    t.program().registry().onLastUnloaded = [&] { ended = true; };
    form().cmdcancel_Click();
    EXPECT_EQ(calls, QStringList{"Cancel"});
    EXPECT_FALSE(t.program().registry().isLoaded(QStringLiteral("Form3")));
    EXPECT_TRUE(ended);
}

TEST_F(UpdaterWindowTest, OnlyALeftDragOnTheBannerMovesTheWindow) {
    Form3& window = form();
    window.Move(1500, 1500);
    window.Image1_MouseDown({2, 0, 300, 300});
    window.Image1_MouseMove({2, 0, 900, 600});
    EXPECT_EQ(window.Left(), 1500);
    EXPECT_EQ(window.Top(), 1500);
    window.Image1_MouseDown({1, 0, 300, 300});
    window.Image1_MouseMove({1, 0, 900, 600});
    EXPECT_EQ(window.Left(), 2100);
    EXPECT_EQ(window.Top(), 1800);
}

} // namespace
