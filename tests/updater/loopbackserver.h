#pragma once
// A small HTTPS server on 127.0.0.1 for the updater tests: it answers GET
// requests from a table of paths, and can stop half-way through a body to
// stand for a slow download, or send a body of any size made as it goes.
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QThread>

#include <atomic>

class QSslSocket;

namespace ovalis::test {

struct LoopbackResponse {
    int status = 200;
    QByteArray body;
    QByteArray location; // for a redirect
    bool stallHalfway = false;
    // In place of `body`: a body of this many bytes, made while it is sent
    // and never held whole, so a test can offer gigabytes.
    qint64 generated = 0;
    // No Content-Length: the body ends when the connection closes.
    bool noLength = false;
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
    // Bytes of generated bodies handed to the connections so far; readable
    // from any thread.
    std::atomic<qint64> generatedSent{0};

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Writes more of a generated body while the connection has little queued.
    void pump(QSslSocket* socket);

    QSslCertificate m_certificate;
    QSslKey m_key;
};

// Runs the server on a thread of its own while this lives, so that it keeps
// sending while the test holds the main thread (a slow disk, say). Set the
// routes first; read `requested` and `connections` only after this is gone.
class LoopbackServerThread {
public:
    explicit LoopbackServerThread(LoopbackHttpsServer& server);
    ~LoopbackServerThread();

private:
    LoopbackHttpsServer& m_server;
    QThread m_thread;
};

} // namespace ovalis::test
