// The updater run as a desktop runs it: what its Update Now ends with, and
// its window with the program folder on a share that no longer says how much
// space it has.
#include "loopbackserver.h"
#include "support/desktopenvironment.h"
#include "support/hangingmount.h"
#include "support/polling.h"
#include "support/watchedprocess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

using ovalis::test::LoopbackHttpsServer;
using ovalis::test::LoopbackServerThread;
using ovalis::testing::HangingMount;
using ovalis::testing::WatchedProcess;

namespace {

// The updater on a fresh program folder (in the temporary folder unless
// told), its update host set, driven through its test hook.
struct UpdaterRun : WatchedProcess {
    QTemporaryDir dir;
    QString folder;
    // Before start: where the program folder is, when not in `dir`; false for an updater that ends with a
    // thread stuck on a share the test keeps dead (withoutLeakCheckAtEnd).
    QString folderAt;
    bool leakCheckAtEnd = true;

    // Starts the updater and waits for its window. With `trusted`, the
    // updater trusts the loopback server's certificate as it trusts an
    // authority of the system (the certificate in place of the system's, in
    // a mount namespace of the updater's own); false with `noNamespace` set
    // where the machine allows none.
    bool start(const QString& host, bool trusted = false) {
        folder = folderAt.isEmpty() ? dir.path() + QStringLiteral("/program") : folderAt;
        const QString config = dir.path() + QStringLiteral("/config");
        QDir().mkpath(folder);
        QDir().mkpath(config + QStringLiteral("/ovalis6"));
        const QString exe = folder + QStringLiteral("/updater");
        QFile ini(config + QStringLiteral("/ovalis6/updater.ini"));
        if (!QFile::copy(QStringLiteral(OVALIS_UPDATER), exe) || !ini.open(QIODevice::WriteOnly))
            return false;
        ini.write(QStringLiteral("[Settings]\nUpdate Host=%1\n").arg(host).toUtf8());
        ini.close();
        QProcessEnvironment env = ovalis::testing::desktopEnvironment(dir.path(), config);
        if (!leakCheckAtEnd) ovalis::testing::withoutLeakCheckAtEnd(env);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        giveStartSignals();
        if (!trusted) {
            process.start(exe, {});
        } else {
            const QString certs = dir.path() + QStringLiteral("/certs");
            QDir().mkpath(certs);
            if (!QFile::copy(QStringLiteral(LOOPBACK_CERT), certs + QStringLiteral("/loopback.pem")) ||
                QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("rehash"), certs}) != 0)
                return false;
            process.start(
                QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount --bind \"$1\" /etc/ssl/certs || exit 77; shift; exec \"$@\""),
                 QStringLiteral("sh"), certs, exe});
        }
        if (readUntil("shown", 30000)) return true;
        noNamespace = trusted && (process.error() == QProcess::FailedToStart ||
                                  (process.state() == QProcess::NotRunning && process.exitCode() == 77));
        return false;
    }
    bool noNamespace = false;

    QString log() {
        QFile file(folder + QStringLiteral("/download.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Ends it as a desktop's session does; true when it ended with status 0.
    bool endsOnRequest() {
        signal(SIGTERM);
        return ended(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
};

// The update host publishes version 7.0 with `installer`.
void publish(LoopbackHttpsServer& server, const QByteArray& installer) {
    server.routes["/versionfiles/sonmiraovalis.txt"] = {
        200,
        "7.0\n" + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + "\n",
        {},
        false};
    server.routes["/filekicker/snmovalis.exe"] = {200, installer, {}, false};
}

// No network (nothing answers at the update host): the window's text says
// why, and the box that ends Update Now says it failed, with the warning
// icon, never "Finished".
TEST(UpdaterProcess, ACheckThatCannotReachItsHostEndsWithAWarningThatSaysWhy) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    UpdaterRun run;
    ASSERT_TRUE(run.start(host)) << run.out.toStdString();
    run.process.write("Form3.cmddownload\n");
    // The box's place follows what it says.
    ASSERT_TRUE(run.readUntil("box at", 30000)) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("box warning: The update failed. / Failed: the version file could not be "
                                 "fetched: Connection refused\n"))
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("Finished")) << run.out.toStdString();
    EXPECT_TRUE(run.log().contains("could not be fetched: Connection refused")) << run.log().toStdString();
    EXPECT_TRUE(run.endsOnRequest()) << run.process.readAllStandardError().toStdString();
}

// The program folder on a share whose free-space queries hang (its server
// gone): Update Now downloads the newer installer, keeps it and says
// "Finished", while the share still does not answer; and the updater ends
// on a request as ever.
TEST(UpdaterProcess, AShareThatDoesNotSayItsFreeSpaceHoldsNotTheWindow) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    // Should the updater wait for the share, it answers after a minute and
    // the test fails rather than hangs.
    share.releaseAfter(std::chrono::seconds(60));
    LoopbackHttpsServer server;
    QByteArray installer;
    for (int i = 0; i < 300000; ++i)
        installer.append(char(i * 7 % 251));
    publish(server, installer);
    LoopbackServerThread serving(server);

    UpdaterRun run;
    run.folderAt = QString::fromStdString(share.path("program").string());
    run.leakCheckAtEnd = false; // it ends with the free-space question still out on the share
    if (!run.start(server.host(), true)) {
        if (run.noNamespace) GTEST_SKIP() << "no private mount namespace here";
        FAIL() << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    }
    share.hangStatfs();
    QElapsedTimer clock;
    clock.start();
    run.process.write("Form3.cmddownload\n");
    EXPECT_TRUE(run.readUntil("box information: Finished", 30000))
        << run.out.toStdString() << run.log().toStdString();
    std::printf("Update Now to \"Finished\" with the folder's free space not answering: %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(run.log().contains("is not known yet; downloading meanwhile.")) << run.log().toStdString();
    EXPECT_TRUE(run.log().contains("saved at " + run.folder + "/snmovalis.exe")) << run.log().toStdString();
    EXPECT_EQ(QFileInfo(run.folder + "/snmovalis.exe").size(), installer.size());
    EXPECT_TRUE(run.endsOnRequest()) << run.process.readAllStandardError().toStdString();
}

// What the download left in the program folder: its temporary file or the
// installer itself. Read from the share's own folder, which never hangs.
QStringList leftIn(const HangingMount& share) {
    return QDir(QString::fromStdString(share.source("program").string()))
        .entryList({QStringLiteral("snmovalis*")}, QDir::Files | QDir::Hidden);
}

// The program folder on a share that stops taking writes, before Update Now
// or during the download: the check waits for the disk (what waits in memory
// stays bounded) with the window still answering, so the desktop's close of
// the window, or the end of the session, is taken at once, with no box. The
// process waits for the disk, saying so, and once the disk answers it
// removes what was written of the installer, and ends.
TEST(UpdaterProcess, AShareThatTakesNoWritesHoldsNotTheWindowAndKeepsNoPartialInstaller) {
    constexpr qint64 kSize = 64 * 1024 * 1024;
    struct Case {
        bool duringTheDownload;
        bool endOfSession; // a TERM, where the other cases close the window
        const char* name;
    };
    for (const Case& c : {Case{false, false, "writes held before Update Now, the window closed"},
                          Case{true, false, "writes held during the download, the window closed"},
                          Case{true, true, "writes held during the download, the session ends"}}) {
        SCOPED_TRACE(c.name);
        HangingMount share;
        if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
        share.releaseAfter(std::chrono::seconds(60));
        LoopbackHttpsServer server;
        publish(server, "x");
        server.routes["/filekicker/snmovalis.exe"] = {200, {}, {}, false, kSize};
        LoopbackServerThread serving(server);

        UpdaterRun run;
        run.folderAt = QString::fromStdString(share.path("program").string());
        if (!run.start(server.host(), true)) {
            if (run.noNamespace) GTEST_SKIP() << "no private mount namespace here";
            FAIL() << run.out.toStdString();
        }
        if (!c.duringTheDownload) share.hangWrites();
        run.process.write("Form3.cmddownload\n");
        ASSERT_TRUE(run.process.waitForBytesWritten(10000));
        if (c.duringTheDownload) {
            ASSERT_TRUE(ovalis::testing::within(std::chrono::seconds(30), [&] {
                return server.generatedSent >= kSize / 64;
            })) << run.out.toStdString();
            share.hangWrites();
        }
        EXPECT_TRUE(run.readUntil("display The disk that holds", 10000)) << run.out.toStdString();
        QElapsedTimer clock;
        clock.start();
        if (c.endOfSession) {
            run.signal(SIGTERM);
        } else {
            run.process.write("close Form3\n");
            ASSERT_TRUE(run.process.waitForBytesWritten(10000));
        }
        EXPECT_TRUE(run.readUntil("window Form3 hidden", 10000)) << run.out.toStdString();
        std::printf("%s: the window went %lld ms later\n", c.name, static_cast<long long>(clock.elapsed()));
        // Ended now, it would leave what the disk still holds to be written.
        EXPECT_FALSE(run.process.waitForFinished(1000)) << "ended before its disk answered";
        share.answerWrites();
        clock.restart();
        ASSERT_TRUE(run.ended(20000)) << run.out.toStdString();
        std::printf("%s: ended %lld ms after the disk answered\n", c.name,
                    static_cast<long long>(clock.elapsed()));
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 0);
        EXPECT_TRUE(run.process.readAllStandardError().contains("waiting for the disk to finish with"));
        EXPECT_FALSE(run.out.contains("box ")) << run.out.toStdString();
        EXPECT_LT(server.generatedSent, kSize / 2);
        EXPECT_TRUE(leftIn(share).isEmpty()) << leftIn(share).join(u' ').toStdString();
    }
}

// The program folder's share stops answering anything, reads of the
// updater's own executable included (its server has stopped): Update Now says
// at once what it does and what it waits for; a Close is taken at once, and
// once the share answers again nothing of the installer is left.
TEST(UpdaterProcess, AShareThatAnswersNothingShowsWhatUpdateNowWaitsFor) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(60));
    LoopbackHttpsServer server;
    const QByteArray installer(300000, 'i');
    publish(server, installer);
    LoopbackServerThread serving(server);

    UpdaterRun run;
    run.folderAt = QString::fromStdString(share.path("program").string());
    if (!run.start(server.host(), true)) {
        if (run.noNamespace) GTEST_SKIP() << "no private mount namespace here";
        FAIL() << run.out.toStdString();
    }
    share.stopAnswering();
    QElapsedTimer clock;
    clock.start();
    run.process.write("Form3.cmddownload\n");
    ASSERT_TRUE(run.process.waitForBytesWritten(10000));
    EXPECT_TRUE(run.readUntil("display Looking for a newer version", 5000)) << run.out.toStdString();
    std::printf("Update Now to its first line: %lld ms\n", static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(run.readUntil("does not answer; the download waits for it.", 10000)) << run.out.toStdString();
    std::printf("Update Now to what it waits for: %lld ms\n", static_cast<long long>(clock.elapsed()));
    run.process.write("close Form3\n");
    ASSERT_TRUE(run.process.waitForBytesWritten(10000));
    EXPECT_TRUE(run.readUntil("window Form3 hidden", 10000)) << run.out.toStdString();
    share.release();
    ASSERT_TRUE(run.ended(20000)) << run.out.toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_FALSE(run.out.contains("box ")) << run.out.toStdString();
    EXPECT_TRUE(leftIn(share).isEmpty()) << leftIn(share).join(u' ').toStdString();
}

} // namespace
