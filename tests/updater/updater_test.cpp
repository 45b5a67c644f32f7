#include "loopbackserver.h"
#include "platform/testing/testprogram.h"
#include "updater/Form3.h"
#include "updater/forms.h"
#include "updater/webupdate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ovalis;
using namespace ovalis::updater;
using ovalis::test::LoopbackHttpsServer;
using ovalis::test::LoopbackResponse;
using ovalis::test::TestProgram;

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

    void setHost(const QString& host) {
        t.settings().SaveSetting(QStringLiteral("updater"), QStringLiteral("Settings"),
                                 QStringLiteral("Update Host"), host);
    }
    // Presses "Update Now" and answers its "Finished", which must follow.
    void updateNow() {
        t.dialogs().answerMsgBox(vbOK);
        form().cmddownload_Click();
        ASSERT_FALSE(t.dialogs().calls().empty());
        const auto& finished = t.dialogs().calls().back();
        EXPECT_EQ(finished.prompt, "Finished");
        EXPECT_EQ(finished.title, "Sonmira Updater");
        EXPECT_EQ(finished.style, vbInformation);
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

TEST_F(UpdaterTest, WrongChecksumKeepsNothing) {
    setHost(server.host());
    const QByteArray installer = installerBytes();
    server.routes[kVersionPath] = {200, versionFile("6.1", installer + "x"), {}, false};
    server.routes[kInstallerPath] = {200, installer, {}, false};
    updateNow();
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
        updateNow();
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
        updateNow();
        EXPECT_TRUE(form().ctlWebUpdate->statusLines().last().contains(c.says)) << display().toStdString();
    }
    EXPECT_FALSE(server.requested.contains("/plain.exe"));
    EXPECT_FALSE(server.requested.contains(kInstallerPath));
    EXPECT_TRUE(installerFiles().isEmpty());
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
