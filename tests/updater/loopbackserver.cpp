/*
 * Answers HTTPS requests on the loopback address from a table of canned responses, one request to
 * a connection. Each socket carries its own progress in dynamic properties: what has been read,
 * whether it was answered, and how much of a generated body is sent and still to send. Short
 * bodies go out in one write, while pump feeds generated ones piece by piece as the socket drains.
 * LoopbackServerThread moves the server to a second thread and brings it back at the end.
 */
#include "loopbackserver.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>

namespace ovalis::test {

namespace {

QByteArray readAll(const char* path) {
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How much of a generated body may wait in a connection's own buffers.
constexpr qint64 kQueued = 256 * 1024;
constexpr qint64 kPiece = 64 * 1024;

} // namespace

LoopbackHttpsServer::LoopbackHttpsServer()
    : m_certificate(readAll(LOOPBACK_CERT)), m_key(readAll(LOOPBACK_KEY), QSsl::Rsa) {
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    // The default configuration is shared by the whole process, so a second server adds the
    // certificate only if it is not there yet.
    if (!trust.caCertificates().contains(m_certificate)) {
        trust.addCaCertificate(m_certificate);
        QSslConfiguration::setDefaultConfiguration(trust);
    }
    // With no port given the system picks a free one, which host reports.
    listen(QHostAddress::LocalHost);
}

QString LoopbackHttpsServer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

void LoopbackHttpsServer::incomingConnection(qintptr descriptor) {
    ++connections;
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
        const QByteArray buffered = socket->property("buffer").toByteArray() + socket->readAll();
        socket->setProperty("buffer", buffered);
        // A request may come in several reads, so nothing is answered before the blank line that
        // ends its head. The answered mark keeps later bytes from drawing a second response.
        if (!buffered.contains("\r\n\r\n") || socket->property("answered").toBool()) return;
        socket->setProperty("answered", true);
        // "GET /a HTTP/1.1" splits into three, and value(1) is "/a"; for a line without a space it
        // is empty rather than out of range.
        const QList<QByteArray> line = buffered.left(buffered.indexOf("\r\n")).split(' ');
        const QByteArray path = line.value(1);
        requested.append(path);
        const LoopbackResponse response = routes.value(path, LoopbackResponse{404, "not here", {}, false});
        const qint64 length = response.generated > 0 ? response.generated : response.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
        if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
        // Without a length, the client can tell the body's end only by the connection closing.
        if (!response.noLength) head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (response.generated > 0) {
            socket->write(head);
            socket->setProperty("remaining", response.generated);
            connect(socket, &QSslSocket::encryptedBytesWritten, socket, [this, socket] { pump(socket); });
            pump(socket);
            return;
        }
        // The head promises the full length, but only half the body follows and the connection
        // stays open: of 10 bytes, 5 are sent.
        if (response.stallHalfway) {
            socket->write(head + response.body.left(response.body.size() / 2));
            socket->flush();
            return;
        }
        socket->write(head + response.body);
        socket->disconnectFromHost();
    });
    socket->startServerEncryption();
}

void LoopbackHttpsServer::pump(QSslSocket* socket) {
    qint64 remaining = socket->property("remaining").toLongLong();
    if (remaining <= 0) return;
    // The limit keeps a huge body from piling up in memory. It is checked before each piece, so
    // the buffers may pass it by about one piece.
    while (remaining > 0 && socket->bytesToWrite() + socket->encryptedBytesToWrite() < kQueued) {
        QByteArray piece(std::min(remaining, kPiece), Qt::Uninitialized);
        const qint64 offset = socket->property("sent").toLongLong();
        // Each byte depends only on its place in the body, not on how the pieces fall: places 0, 1
        // and 2 give 0, 7 and 14, and place 36 gives 252 % 251 = 1.
        for (qsizetype i = 0; i < piece.size(); ++i)
            piece[i] = char((offset + i) * 7 % 251);
        socket->write(piece);
        socket->setProperty("sent", offset + piece.size());
        generatedSent += piece.size();
        remaining -= piece.size();
    }
    socket->setProperty("remaining", remaining);
    // Closes only after what is queued has been written. A later signal finds remaining at 0 and
    // returns at the top.
    if (remaining == 0) socket->disconnectFromHost();
}

LoopbackServerThread::LoopbackServerThread(LoopbackHttpsServer& server) : m_server(server) {
    m_server.moveToThread(&m_thread);
    m_thread.start();
}

LoopbackServerThread::~LoopbackServerThread() {
    QThread* home = QThread::currentThread();
    // Sockets must be closed and deleted in the thread they live in, and only that thread can hand
    // the server back. The blocking call holds the destructor until this is done, so it must run
    // on another thread, and before quit ends the event loop that serves it.
    QMetaObject::invokeMethod(
        &m_server,
        [this, home] {
            m_server.close();
            qDeleteAll(m_server.findChildren<QSslSocket*>());
            m_server.moveToThread(home);
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

} // namespace ovalis::test
