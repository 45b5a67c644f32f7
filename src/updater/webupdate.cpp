#include "updater/webupdate.h"

#include "platform/files.h"
#include "platform/disk/poollookups.h"
#include "platform/startupprobe.h"
#include "updater/diskqueue.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace ovalis::updater {

namespace {

// A version file is two short lines; anything much longer is not one.
constexpr qint64 kVersionFileLimit = 4096;
// What a reply may hold before the network thread stops reading from the
// server until we have taken it: the installer is hashed and written on this
// thread, which a fast server outruns.
constexpr qint64 kVersionFileBuffer = 64 * 1024;
constexpr qint64 kInstallerBuffer = 1024 * 1024;

QString megabytes(qint64 bytes) {
    const double mb = double(bytes) / (1024 * 1024);
    return mb == std::floor(mb) ? QString::number(qint64(mb)) : QString::number(mb, 'f', 1);
}

// What may have arrived and wait for the disk before the transfer waits too.
constexpr qint64 kDiskBacklog = 4 * 1024 * 1024;

QList<qulonglong> versionParts(const QString& text, bool* ok) {
    QList<qulonglong> parts;
    *ok = isVersion(text);
    if (!*ok) return parts;
    for (const QString& part : text.split(u'.'))
        parts.append(part.toULongLong());
    return parts;
}

} // namespace

bool isVersion(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})*$"));
    return form.match(text).hasMatch();
}

std::optional<VersionFile> readVersionFile(const QByteArray& contents) {
    const QStringList lines = QString::fromUtf8(contents).split(QRegularExpression(QStringLiteral("\r?\n")));
    const QString published = lines.value(0).trimmed();
    const QString sha256 = lines.value(1).trimmed().toLower();
    static const QRegularExpression hexForm(QStringLiteral("^[0-9a-f]{64}$"));
    if (!isVersion(published) || !hexForm.match(sha256).hasMatch()) return std::nullopt;
    return VersionFile{published, QByteArray::fromHex(sha256.toLatin1())};
}

bool isNewerVersion(const QString& published, const QString& installed) {
    bool okPublished = false, okInstalled = false;
    const QList<qulonglong> a = versionParts(published, &okPublished);
    const QList<qulonglong> b = versionParts(installed, &okInstalled);
    if (!okPublished || !okInstalled) return false;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qulonglong x = i < a.size() ? a[i] : 0;
        const qulonglong y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

WebUpdate::WebUpdate(QWidget* parent) : QWidget(parent), m_display(new QPlainTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_display);
    m_display->setReadOnly(true);
    m_display->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_display->setPlaceholderText(QStringLiteral("Press \"Update Now\" to look for a newer version."));
    // Never follow a redirect from https to http.
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

WebUpdate::~WebUpdate() {
    Cancel();
}

QStringList WebUpdate::statusLines() const {
    const QString text = m_display->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void WebUpdate::report(const QString& line) {
    m_display->appendPlainText(line);
    probeSay(QStringLiteral("display ") + line);
    if (m_logFile.isEmpty()) return;
    if (!m_log) m_log = std::make_unique<DiskQueue>(m_logFile, [this] { logAnswered(); });
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
    m_log->then([path = m_logFile,
                 bytes = (stamp + u' ' + line + u'\n').toUtf8()] { return appendToFile(path, bytes); },
                0, DiskQueue::Run::Always);
}

void WebUpdate::logAnswered() {
    if (m_log->takeFailure().isEmpty()) return;
    m_display->appendPlainText(QStringLiteral("The log %1 could not be written.").arg(m_logFile));
}

void WebUpdate::fail(const QString& line) {
    m_failure = line;
    report(line);
}

void WebUpdate::Start() {
    if (m_running) return;
    m_running = true;
    m_cancelled = false;
    m_stopped.clear();
    m_failure.clear();
    run();
    // The log holds the whole check once it has ended, on a disk that
    // answers; a stalled one takes the lines when it can.
    if (m_log) settleDisk(*m_log);
    m_running = false;
}

void WebUpdate::Cancel() {
    if (!m_running) return;
    m_cancelled = true;
    if (m_reply) m_reply->abort();
    if (m_loop) m_loop->quit();
}

QUrl WebUpdate::checkedUrl(const QString& address, const QString& what) {
    if (address.trimmed().isEmpty()) {
        fail(QStringLiteral("No update host is set, so there is nothing to check."));
        return {};
    }
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        fail(QStringLiteral("The address of the %1 is not valid: %2").arg(what, address));
        return {};
    }
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        fail(QStringLiteral("Refused: the address of the %1 must use https: %2").arg(what, address));
        return {};
    }
    return url;
}

QNetworkReply* WebUpdate::get(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    m_reply = m_network.get(request);
    return m_reply;
}

bool WebUpdate::await(QNetworkReply* reply, int limitMs, const QString& what) {
    bool timedOut = false;
    bool stalled = false;
    if (!reply->isFinished() && !m_cancelled && m_stopped.isEmpty()) {
        QEventLoop loop;
        m_loop = &loop;
        QTimer limit;
        // A server that goes quiet half-way would otherwise hold us until
        // the whole transfer's limit; every byte that arrives restarts this.
        QTimer idle;
        for (const auto& [timer, flag] : {std::pair{&limit, &timedOut}, std::pair{&idle, &stalled}}) {
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, &loop, [&, timer = timer, flag = flag] {
                // Held back by the disk, the transfer is quiet through no
                // fault of the server's: the wait goes on, and the whole
                // transfer's limit says what held it.
                if (!m_heldByDisk.isEmpty()) {
                    if (timer == &idle) {
                        idle.start(m_inactivityLimit);
                    } else {
                        stop(reply, m_heldByDisk);
                    }
                    return;
                }
                *flag = true;
                reply->abort();
                loop.quit();
            });
        }
        connect(reply, &QNetworkReply::downloadProgress, &idle, [&] { idle.start(m_inactivityLimit); });
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        limit.start(limitMs);
        idle.start(m_inactivityLimit);
        loop.exec();
        m_loop = nullptr;
    }
    if (m_cancelled) {
        reply->abort();
        report(QStringLiteral("Cancelled; nothing was kept."));
        return false;
    }
    if (!m_stopped.isEmpty()) {
        fail(m_stopped);
        return false;
    }
    if (timedOut) {
        fail(QStringLiteral("Failed: the %1 did not arrive within %2 s.").arg(what).arg(limitMs / 1000.0));
        return false;
    }
    if (stalled) {
        fail(QStringLiteral("Failed: nothing of the %1 arrived for %2 s, so it was given up.")
                 .arg(what)
                 .arg(m_inactivityLimit / 1000.0));
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("Failed: the %1 could not be fetched: %2").arg(what, reply->errorString()));
        return false;
    }
    // The redirect policy refuses a step down; this makes sure whatever
    // answered in the end was reached over https.
    if (reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        fail(QStringLiteral("Refused: the %1 was not served over https.").arg(what));
        return false;
    }
    return true;
}

void WebUpdate::stop(QNetworkReply* reply, const QString& why) {
    if (!m_stopped.isEmpty()) return;
    m_stopped = why;
    reply->abort();
    if (m_loop) m_loop->quit();
}

void WebUpdate::run() {
    report(QStringLiteral("Looking for a newer version than %1.").arg(m_currentVersion));
    if (m_autoRun || m_confirmDownload)
        report(QStringLiteral("A downloaded installer is never started here; run it yourself once saved."));

    const QUrl versionUrl = checkedUrl(m_versionFileUrl, QStringLiteral("version file"));
    if (versionUrl.isEmpty()) return;
    const QUrl installerUrl = checkedUrl(m_installerUrl, QStringLiteral("installer"));
    if (installerUrl.isEmpty()) return;

    QNetworkReply* reply = get(versionUrl);
    reply->setReadBufferSize(kVersionFileBuffer);
    connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
        if (reply->bytesAvailable() > kVersionFileLimit)
            stop(reply, QStringLiteral("Failed: the version file is far longer than a version file."));
    });
    const bool fetched = await(reply, m_versionFileLimit, QStringLiteral("version file"));
    const QByteArray contents =
        reply->bytesAvailable() <= kVersionFileLimit ? reply->readAll() : QByteArray();
    reply->deleteLater();
    if (!fetched) return;

    const std::optional<VersionFile> published = readVersionFile(contents);
    if (!published) {
        fail(QStringLiteral("Failed: the version file does not hold a version and a SHA-256 checksum."));
        return;
    }
    if (!isNewerVersion(published->version, m_currentVersion)) {
        report(QStringLiteral("Up to date: %1 is installed and %2 is the newest version.")
                   .arg(m_currentVersion, published->version));
        return;
    }
    report(QStringLiteral("Version %1 is available; downloading it.").arg(published->version));
    download(installerUrl, published->version, published->sha256);
}

bool WebUpdate::awaitDisk(const DiskQueue& disk) {
    while (!disk.idle() && disk.failure().isEmpty() && !m_cancelled) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    return !m_cancelled;
}

void WebUpdate::settleDisk(const DiskQueue& disk) {
    // Looked at every few milliseconds: a step of a disk that answers is back
    // in less.
    constexpr auto kLook = std::chrono::milliseconds(5);
    while (!disk.idle() && disk.outFor() < DiskQueue::kStalledAfter) {
        QEventLoop loop;
        m_loop = &loop;
        QTimer::singleShot(kLook, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
    }
}

void WebUpdate::download(const QUrl& url, const QString& version, const QByteArray& sha256) {
    const QString name = QFileInfo(url.path()).fileName();
    if (name.isEmpty() || name.startsWith(u'.')) {
        fail(QStringLiteral("Failed: the installer's address names no file."));
        return;
    }
    const QString target = QDir(m_localFolder).filePath(name);
    const QString folder = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
    const auto notWritten = [&](const QString& why) {
        return QStringLiteral("Failed: %1 could not be written: %2")
            .arg(QDir::toNativeSeparators(target), why);
    };
    // What the disk has not answered yet is waited for as the network is:
    // in the event loop, so the window answers and a Cancel is taken.
    bool transferring = false;
    QNetworkReply* reply = nullptr;
    std::function<void()> takeArrived;
    // A write out for long: the display says so, and again once the disk
    // answers.
    bool stallShown = false;
    DiskQueue disk(target, [&] {
        if (stallShown) {
            stallShown = false;
            report(QStringLiteral("The disk that holds %1 answers again.").arg(folder));
        }
        if (!transferring) {
            if (m_loop && (disk.idle() || !disk.failure().isEmpty())) m_loop->quit();
            return;
        }
        if (const QString why = disk.failure(); !why.isEmpty()) {
            stop(reply, notWritten(why));
            return;
        }
        // What arrived while the disk held the transfer back.
        if (!m_heldByDisk.isEmpty()) takeArrived();
    });
    QTimer stallWatch;
    connect(&stallWatch, &QTimer::timeout, this, [&] {
        if (stallShown || disk.outFor() < DiskQueue::kStalledAfter) return;
        stallShown = true;
        report(
            QStringLiteral("The disk that holds %1 does not answer; the download waits for it.").arg(folder));
    });
    stallWatch.start(250);
    // The new file's steps own it: whatever becomes of the window, it is
    // closed, and removed unless committed, on the pool's thread.
    auto save = std::make_shared<PieceSave>();
    // Gives up the new file; the window waits for that while the disk
    // answers, so that nothing is left once the check has ended.
    const auto discard = [&] {
        disk.then(
            [save] {
                save->discard();
                return QString();
            },
            0, DiskQueue::Run::Always);
        settleDisk(disk);
        if (!disk.idle())
            report(QStringLiteral("What was written of the installer is removed once the disk that holds %1 "
                                  "answers; the updater waits for that.")
                       .arg(folder));
    };

    // Only a file is replaced: a link in its place that leads to a device or
    // a pipe is left as it is (the same rule as every save of the suite's).
    disk.then([save, target] { return save->open(target); });
    if (!awaitDisk(disk)) {
        report(QStringLiteral("Cancelled; nothing was kept."));
        discard();
        return;
    }
    if (const QString why = disk.failure(); !why.isEmpty()) {
        fail(notWritten(why));
        return;
    }
    // Asked now, so that on a disk that answers it is there by the time the
    // server says how large the installer is: the bytes an ordinary user may
    // still write there, -1 when the system does not say. A question stuck
    // on a drive holds one thread of the pool, however often it is asked.
    // Its answer is taken only while the download lasts.
    PoolLookups<qint64> spaceLookups;
    const QString targetFolder = QFileInfo(target).absolutePath();
    const auto space = spaceLookups.startAt(
        targetFolder, [](const QString& reached) { return QStorageInfo(reached).bytesAvailable(); });
    const auto noRoom = [&](qint64 length, qint64 free) {
        return notWritten(
            QStringLiteral("%1 (the installer needs %2 MB, %3 MB are free)")
                .arg(QString::fromLocal8Bit(std::strerror(ENOSPC)), megabytes(length), megabytes(free)));
    };
    const QString tooLarge =
        QStringLiteral("Refused: the installer is larger than the %1 MB allowed; nothing was kept.")
            .arg(megabytes(m_installerSizeLimit));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    qint64 total = -1;
    // Takes what has arrived and hands it to the disk; what went wrong when
    // it cannot.
    const auto take = [&](const QByteArray& chunk) -> QString {
        if (chunk.isEmpty()) return {};
        received += chunk.size();
        if (received > m_installerSizeLimit) return tooLarge;
        hash.addData(chunk);
        disk.then([save, chunk] { return save->write(chunk); }, chunk.size());
        return {};
    };
    reply = get(url);
    reply->setReadBufferSize(kInstallerBuffer);
    // The announced size is judged before any of the body is read.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        // A redirect's own length says nothing about the installer.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (status < 200 || status > 299 || !known) return;
        total = length;
        if (length > m_installerSizeLimit) {
            stop(reply, tooLarge);
            return;
        }
        if (spaceLookups.waitAMoment({space})) {
            const qint64 free = space->found();
            if (free >= 0 && length > free) stop(reply, noRoom(length, free));
            return;
        }
        // The disk does not answer yet: the download goes on, and the
        // answer is weighed when it comes.
        report(QStringLiteral("The free space in %1 is not known yet; downloading meanwhile.").arg(folder));
        spaceLookups.whenAnswered(space, [&, length](qint64 free) {
            if (free < 0) return;
            if (length > free)
                stop(reply, noRoom(length, free));
            else
                report(QStringLiteral("%1 MB are free in %2.").arg(megabytes(free), folder));
        });
    });
    // Only so much waits for the disk: past that the reply's bounded buffer
    // fills, and the server waits for us.
    takeArrived = [&] {
        if (!m_stopped.isEmpty() || m_cancelled) return;
        if (disk.backlog() >= kDiskBacklog) {
            m_heldByDisk = notWritten(QStringLiteral("the disk that holds it does not answer"));
            return;
        }
        m_heldByDisk.clear();
        if (const QString why = take(reply->readAll()); !why.isEmpty()) {
            stop(reply, why);
            return;
        }
        if (onProgress) onProgress(received, total);
    };
    connect(reply, &QNetworkReply::readyRead, reply, [&] { takeArrived(); });
    transferring = true;
    bool fetched = await(reply, m_installerLimit, QStringLiteral("installer"));
    transferring = false;
    m_heldByDisk.clear();
    // An answer later than the download says nothing more: the writes said
    // whether it fitted.
    spaceLookups.whenAnswered(space, {});
    if (fetched) {
        if (const QString why = take(reply->readAll()); !why.isEmpty()) {
            fail(why);
            fetched = false;
        }
    }
    reply->disconnect(this);
    reply->disconnect();
    reply->deleteLater();
    if (fetched && !awaitDisk(disk)) {
        report(QStringLiteral("Cancelled; nothing was kept."));
        fetched = false;
    }
    if (fetched && !disk.failure().isEmpty()) {
        fail(notWritten(disk.failure()));
        fetched = false;
    }
    if (!fetched) {
        discard();
        return;
    }
    if (hash.result() != sha256) {
        fail(QStringLiteral(
            "Failed: the installer's SHA-256 does not match the published one; nothing was kept."));
        discard();
        return;
    }
    disk.then([save, target]() -> QString {
        if (QString why = save->commit(); !why.isEmpty()) return why;
        // Readable, never executable: the user decides whether to install
        // it. (A new file's mode is the old one's.)
        return ::chmod(QFile::encodeName(target).constData(), 0644) == 0 ? QString() : systemReason(errno);
    });
    if (!awaitDisk(disk)) {
        // Cancelled while the disk held the file's end: it may yet be kept.
        report(QStringLiteral("Cancelled; the installer may yet be saved at %1 once its disk answers.")
                   .arg(QDir::toNativeSeparators(target)));
        return;
    }
    if (const QString why = disk.failure(); !why.isEmpty()) {
        fail(notWritten(why));
        return;
    }
    report(QStringLiteral("Version %1 was saved at %2. It has not been run; install it when you are ready.")
               .arg(version, QDir::toNativeSeparators(target)));
}

} // namespace ovalis::updater
