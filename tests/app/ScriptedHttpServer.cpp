/*
 * Runs a loopback HTTP server on the test's thread that records each request and answers it with
 * one fixed byte string. New connections reach accept through the server's signal; each socket
 * gathers its bytes in a "request" property until the header block ends, and read then records the
 * request once and either answers it or queues it while the server is held. release answers the
 * queued sockets that still exist, because QPointer turns a socket deleted after its disconnect
 * into null. Sockets are children of the server and delete themselves on disconnect.
 */
#include "ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <QHostAddress>

namespace tolvane::test {

// For example, httpAnswer(200, "70") gives "HTTP/1.1 200 Scripted\r\nContent-Length:
// 2\r\nConnection: close\r\n\r\n70".
QByteArray httpAnswer(int status, const QByteArray& body, const QByteArray& extraHeaders) {
    return "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// The port the probe was given is free once the probe closes, so a connection to it is refused;
// when listening fails, port 1 is used instead.
QString refusingHost() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return QStringLiteral("127.0.0.1:1");
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

ScriptedHttpServer::ScriptedHttpServer(QByteArray response) : response_(std::move(response)) {
    if (!server_.listen(QHostAddress::LocalHost, 0)) ADD_FAILURE() << "cannot listen on loopback";
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

QString ScriptedHttpServer::host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }

void ScriptedHttpServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        socket->setProperty("request", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedHttpServer::read(QTcpSocket* socket) {
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    // A request counts only once its header block is complete, and only once per socket: bytes
    // that arrive after the answer (a body, say) are gathered but never recorded again or answered
    // twice.
    if (!request.contains("\r\n\r\n") || socket->property("answered").toBool()) return;
    socket->setProperty("answered", true);
    requests_.append(request);
    if (holding_) waiting_.append(socket);
    else answer(socket);
}

void ScriptedHttpServer::answer(QTcpSocket* socket) {
    socket->write(response_);
    // Closing after the write matches the "Connection: close" header, so the client reads the body
    // to the end of the stream.
    socket->disconnectFromHost();
}

void ScriptedHttpServer::release() {
    holding_ = false;
    for (const auto& socket : waiting_)
        if (socket) answer(socket);
    waiting_.clear();
}

}  // namespace tolvane::test
