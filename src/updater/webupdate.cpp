#include "updater/webupdate.h"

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
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

namespace ovalis::updater {

namespace {

// A version file is two short lines; anything much longer is not one.
constexpr qint64 kVersionFileLimit = 4096;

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
    if (m_logFile.isEmpty()) return;
    QFile log(m_logFile);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        m_display->appendPlainText(QStringLiteral("The log %1 could not be written.").arg(m_logFile));
        return;
    }
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
    log.write((stamp + u' ' + line + u'\n').toUtf8());
}

void WebUpdate::Start() {
    if (m_running) return;
    m_running = true;
    m_cancelled = false;
    run();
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
        report(QStringLiteral("No update host is set, so there is nothing to check."));
        return {};
    }
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        report(QStringLiteral("The address of the %1 is not valid: %2").arg(what, address));
        return {};
    }
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        report(QStringLiteral("Refused: the address of the %1 must use https: %2").arg(what, address));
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
    if (!reply->isFinished() && !m_cancelled) {
        QEventLoop loop;
        m_loop = &loop;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
            loop.quit();
        });
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        limit.start(limitMs);
        loop.exec();
        m_loop = nullptr;
    }
    if (m_cancelled) {
        reply->abort();
        report(QStringLiteral("Cancelled; nothing was kept."));
        return false;
    }
    if (timedOut) {
        report(QStringLiteral("Failed: the %1 did not arrive within %2 s.").arg(what).arg(limitMs / 1000.0));
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        report(QStringLiteral("Failed: the %1 could not be fetched: %2").arg(what, reply->errorString()));
        return false;
    }
    // The redirect policy refuses a step down; this makes sure whatever
    // answered in the end was reached over https.
    if (reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        report(QStringLiteral("Refused: the %1 was not served over https.").arg(what));
        return false;
    }
    return true;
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
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > kVersionFileLimit) reply->abort();
    });
    const bool fetched = await(reply, m_versionFileLimit, QStringLiteral("version file"));
    const QByteArray contents =
        reply->bytesAvailable() <= kVersionFileLimit ? reply->readAll() : QByteArray();
    reply->deleteLater();
    if (!fetched) return;

    const std::optional<VersionFile> published = readVersionFile(contents);
    if (!published) {
        report(QStringLiteral("Failed: the version file does not hold a version and a SHA-256 checksum."));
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

void WebUpdate::download(const QUrl& url, const QString& version, const QByteArray& sha256) {
    const QString name = QFileInfo(url.path()).fileName();
    if (name.isEmpty() || name.startsWith(u'.')) {
        report(QStringLiteral("Failed: the installer's address names no file."));
        return;
    }
    const QString target = QDir(m_localFolder).filePath(name);
    // QSaveFile writes beside the target and renames only on commit, so a
    // cancelled, failed or mismatched download never leaves a file behind.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        report(QStringLiteral("Failed: %1 could not be written: %2").arg(target, file.errorString()));
        return;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool writeFailed = false;
    qint64 received = 0;
    QNetworkReply* reply = get(url);
    connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray chunk = reply->readAll();
        hash.addData(chunk);
        received += chunk.size();
        if (file.write(chunk) != chunk.size() && !writeFailed) {
            writeFailed = true;
            reply->abort();
            return;
        }
        if (onProgress)
            onProgress(received, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    const bool fetched = await(reply, m_installerLimit, QStringLiteral("installer"));
    if (fetched) {
        const QByteArray rest = reply->readAll();
        hash.addData(rest);
        if (file.write(rest) != rest.size()) writeFailed = true;
    }
    reply->disconnect(this);
    reply->disconnect();
    reply->deleteLater();
    if (!fetched) {
        file.cancelWriting();
        return;
    }
    if (writeFailed) {
        file.cancelWriting();
        report(QStringLiteral("Failed: %1 could not be written: %2").arg(target, file.errorString()));
        return;
    }
    if (hash.result() != sha256) {
        file.cancelWriting();
        report(QStringLiteral(
            "Failed: the installer's SHA-256 does not match the published one; nothing was kept."));
        return;
    }
    if (!file.commit()) {
        report(QStringLiteral("Failed: %1 could not be written: %2").arg(target, file.errorString()));
        return;
    }
    // Readable, never executable: the user decides whether to install it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    report(QStringLiteral("Version %1 was saved at %2. It has not been run; install it when you are ready.")
               .arg(version, QDir::toNativeSeparators(target)));
}

} // namespace ovalis::updater
