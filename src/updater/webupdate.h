#pragma once
// The updater's web-update control: it reads the published version file,
// and when that names a newer version it downloads the installer into the
// local folder and says where it is. It never runs what it fetched and never
// makes it executable, whatever its two switches say: the user installs it.
//
// Only https is spoken: an address of another scheme is refused before any
// connection, a redirect to a less safe address fails, and certificates are
// checked as Qt does by default.
//
// The version file: the newest version on its first line ("6.0.1"), the
// installer's SHA-256 in hex on its second. The installer is written to a
// temporary file beside its final name and kept under that name only when its
// SHA-256 matches; otherwise nothing is kept.
//
// The installer has an upper size: a Content-Length above it is refused before
// the body is read, and a body that passes it is aborted. So is one that does
// not fit in the free space of the local folder. The reply's read buffer is
// bounded, so a server that sends faster than the installer is hashed and
// written waits for us instead of filling memory; and a transfer that receives
// nothing for a while is given up.
//
// Nothing of the local folder is asked or written on the window's thread: a
// folder on a share whose server died answers no free-space query, and takes
// no write, for minutes, and the window must go on answering meanwhile. The
// free space is asked on the watched pool, and the download goes on while the
// answer is out; it is stopped when a late answer says the installer will not
// fit. The installer and the log are written there too, in order (DiskQueue).
// While the disk holds a write, the transfer waits for it (what has arrived
// and is not yet written stays bounded), and the display says the disk does
// not answer; a Cancel is taken at once, and what was written is removed once
// the disk takes that (the process waits for it at its end, past the window).
//
// Every step is shown in the control's display, one line each, and appended
// to the log file. A check that failed says why in its last line, which
// failure() gives the window.
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QEventLoop;
class QNetworkReply;
class QPlainTextEdit;

namespace ovalis::updater {

class DiskQueue;

class WebUpdate : public QWidget {
    Q_OBJECT

public:
    explicit WebUpdate(QWidget* parent = nullptr);
    ~WebUpdate() override;

    // The seven settings, in the order the updater window writes them.
    virtual void setVersionFileURL(const QString& url) { m_versionFileUrl = url; }
    virtual void setInstallerURL(const QString& url) { m_installerUrl = url; }
    virtual void setLocalFolder(const QString& folder) { m_localFolder = folder; }
    virtual void setCurrentVersion(const QString& version) { m_currentVersion = version; }
    virtual void setLogFile(const QString& path) { m_logFile = path; }
    // Both switches are only noted in the log: a fetched installer is never
    // confirmed by running it, nor run after the download.
    virtual void setConfirmDownload(bool on) { m_confirmDownload = on; }
    virtual void setAutoRun(bool on) { m_autoRun = on; }

    // Does the whole check (and download), keeping the window responsive with
    // a local event loop, and returns when it is done, failed, timed out or
    // was cancelled. A Start while one is running does nothing.
    virtual void Start();
    // Stops a running check or download; a partial download is removed.
    virtual void Cancel();

    bool running() const { return m_running; }
    // Why the last Start did not end with the installed version found up to
    // date or a newer one saved: its last line. Empty when it did, and when
    // it was cancelled (the user's own choice, not a failure).
    const QString& failure() const { return m_failure; }
    // The display's lines, oldest first.
    QStringList statusLines() const;

    // Time limits of the two transfers, in milliseconds, and how long either
    // may go without receiving a byte.
    void setTimeLimits(int versionFileMs, int installerMs) {
        m_versionFileLimit = versionFileMs;
        m_installerLimit = installerMs;
    }
    void setInactivityLimit(int ms) { m_inactivityLimit = ms; }
    // The installer's upper size in bytes.
    void setInstallerSizeLimit(qint64 bytes) { m_installerSizeLimit = bytes; }
    qint64 installerSizeLimit() const { return m_installerSizeLimit; }
    static constexpr qint64 kDefaultInstallerSizeLimit = qint64(512) * 1024 * 1024;

    // Raised while the installer arrives (bytes so far, total or -1).
    std::function<void(qint64 received, qint64 total)> onProgress;

private:
    void run();
    void report(const QString& line);
    // Reports `line` as what made this Start fail.
    void fail(const QString& line);
    // The address as a URL when it may be fetched; otherwise reports why not
    // and returns an empty URL.
    QUrl checkedUrl(const QString& address, const QString& what);
    QNetworkReply* get(const QUrl& url);
    // Waits for `reply` within `limitMs`; false (with a report) on a failure,
    // a time-out, a stall, a cancel or a stop().
    bool await(QNetworkReply* reply, int limitMs, const QString& what);
    // Aborts the transfer in hand; `why` is what await() then reports.
    void stop(QNetworkReply* reply, const QString& why);
    void download(const QUrl& url, const QString& version, const QByteArray& sha256);
    // Runs the window's event loop until the disk has taken every step
    // handed to it, one fails, or the check is cancelled: true unless
    // cancelled.
    bool awaitDisk(const DiskQueue& disk);
    // Runs the event loop until the disk is idle, or has held a step for as
    // long as a disk that answers never does.
    void settleDisk(const DiskQueue& disk);
    // Shows a failure of the log's disk, once for each failure.
    void logAnswered();

    QString m_versionFileUrl;
    QString m_installerUrl;
    QString m_localFolder;
    QString m_currentVersion;
    QString m_logFile;
    bool m_confirmDownload = false;
    bool m_autoRun = false;

    QPlainTextEdit* m_display;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<DiskQueue> m_log;
    QEventLoop* m_loop = nullptr;
    // While the transfer waits for the disk: what it fails with should a
    // limit pass meanwhile (the network is not to blame then).
    QString m_heldByDisk;
    bool m_running = false;
    bool m_cancelled = false;
    QString m_stopped;
    QString m_failure;
    int m_versionFileLimit = 30 * 1000;
    int m_installerLimit = 30 * 60 * 1000;
    int m_inactivityLimit = 60 * 1000;
    qint64 m_installerSizeLimit = kDefaultInstallerSizeLimit;
};

// What the version file says: the newest version and the installer's
// SHA-256 (32 bytes). Nothing when it does not hold both.
struct VersionFile {
    QString version;
    QByteArray sha256;
    bool operator==(const VersionFile&) const = default;
};
std::optional<VersionFile> readVersionFile(const QByteArray& contents);

// Whether `published` is newer than `installed`: dotted whole numbers
// compared as numbers ("6.0.10" is newer than "6.0.9"), a missing part
// counting as 0. False when either is not such a version.
bool isNewerVersion(const QString& published, const QString& installed);
bool isVersion(const QString& text);

} // namespace ovalis::updater
