#pragma once
// A small HTTPS server on 127.0.0.1 for the updater tests: it answers GET
// requests from a table of paths, and can stop half-way through a body to
// stand for a slow download.
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

namespace ovalis::test {

struct LoopbackResponse {
    int status = 200;
    QByteArray body;
    QByteArray location; // for a redirect
    bool stallHalfway = false;
};

class LoopbackHttpsServer : public QTcpServer {
    Q_OBJECT

public:
    // Listens on 127.0.0.1 with the certificate made by the build, and makes
    // the test process (only) trust that certificate.
    LoopbackHttpsServer();

    QString host() const; // "127.0.0.1:<port>"
    QMap<QByteArray, LoopbackResponse> routes;
    int connections = 0;
    QList<QByteArray> requested;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

} // namespace ovalis::test
