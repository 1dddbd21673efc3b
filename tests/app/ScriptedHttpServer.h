#pragma once
// A tiny HTTP server on a loopback port that answers every request with one
// scripted response (raw bytes, status line included) and records what it
// was sent. It runs on the test's own thread: it makes progress only while
// an event loop runs, which the client under test provides.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace tolvane::test {

// A complete response: status line, Content-Length, Connection: close,
// `extraHeaders` (each ending in CR LF), then `body`.
QByteArray httpAnswer(int status, const QByteArray& body, const QByteArray& extraHeaders = {});

// "127.0.0.1:<port>" of a port nobody listens on (connections are refused).
QString refusingHost();

class ScriptedHttpServer : public QObject {
public:
    explicit ScriptedHttpServer(QByteArray response);
    ~ScriptedHttpServer() override;

    QString host() const;  // "127.0.0.1:<port>"
    void setResponse(QByteArray response) { response_ = std::move(response); }
    // While held, requests are recorded but not answered until release().
    void hold() { holding_ = true; }
    void release();

    int requestCount() const { return static_cast<int>(requests_.size()); }
    const QList<QByteArray>& requests() const { return requests_; }

private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket);

    QTcpServer server_;
    QByteArray response_;
    bool holding_ = false;
    QList<QByteArray> requests_;
    QList<QPointer<QTcpSocket>> waiting_;
};

}  // namespace tolvane::test
