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

} // namespace

LoopbackHttpsServer::LoopbackHttpsServer()
    : m_certificate(readAll(LOOPBACK_CERT)), m_key(readAll(LOOPBACK_KEY), QSsl::Rsa) {
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    if (!trust.caCertificates().contains(m_certificate)) {
        trust.addCaCertificate(m_certificate);
        QSslConfiguration::setDefaultConfiguration(trust);
    }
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
        if (!buffered.contains("\r\n\r\n")) return;
        const QList<QByteArray> line = buffered.left(buffered.indexOf("\r\n")).split(' ');
        const QByteArray path = line.value(1);
        requested.append(path);
        const LoopbackResponse response = routes.value(path, LoopbackResponse{404, "not here", {}, false});
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
        if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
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

} // namespace ovalis::test
