/*
 * Checks HttpClient's blocking get against a local ScriptedHttpServer; each test sets the server's
 * canned answer, and its recorded raw requests show what the client sent. A good answer comes back
 * as its body, and each failure provoked here surfaces as an Error thrown from get. hold and
 * release keep the server silent for a while, and timers show that get keeps processing events
 * while it waits.
 */
#include <gtest/gtest.h>

#include <QNetworkProxy>
#include <QTimer>

#include "platform/Error.h"
#include "platform/HttpClient.h"
#include "ScriptedHttpServer.h"

namespace tolvane::platform {
namespace {

using test::httpAnswer;
using test::ScriptedHttpServer;

QUrl urlOn(const ScriptedHttpServer& server, const char* path = "/doc.txt") {
    return QUrl(QStringLiteral("http://") + server.host() + QString::fromLatin1(path));
}

TEST(HttpClient, KeepsCookiesBetweenRequests) {
    ScriptedHttpServer server(httpAnswer(200, "one", "Set-Cookie: session=abc123; Path=/\r\n"));
    HttpClient client;
    EXPECT_EQ(client.get(urlOn(server)), QByteArray("one"));
    server.setResponse(httpAnswer(200, "two"));
    EXPECT_EQ(client.get(urlOn(server)), QByteArray("two"));
    ASSERT_EQ(server.requestCount(), 2);
    // Only the second request may carry the cookie that the first answer set.
    EXPECT_FALSE(server.requests()[0].contains("Cookie:"));
    EXPECT_TRUE(server.requests()[1].contains("Cookie: session=abc123\r\n")) << server.requests()[1].toStdString();
}

TEST(HttpClient, IgnoresTheApplicationProxy) {
    // A proxy that would refuse every connection: the request must not use it.
    const QNetworkProxy before = QNetworkProxy::applicationProxy();
    // refusingHost is host:port; split, it becomes a proxy that would fail any request sent
    // through it.
    const QStringList hostPort = test::refusingHost().split(QLatin1Char(':'));
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, hostPort[0], static_cast<quint16>(hostPort[1].toUInt())));
    ScriptedHttpServer server(httpAnswer(200, "direct"));
    HttpClient client;
    QByteArray body;
    EXPECT_NO_THROW(body = client.get(urlOn(server)));
    // Restored right after the request, so later tests run with the proxy found at the start.
    QNetworkProxy::setApplicationProxy(before);
    EXPECT_EQ(body, QByteArray("direct"));
}

TEST(HttpClient, FailuresRaiseErrors) {
    const struct {
        const char* name;
        QByteArray response;
    } cases[] = {
        {"404", httpAnswer(404, "71")},
        {"500", httpAnswer(500, "71")},
        {"redirect", QByteArray()},  // filled in below: it points back at the same server
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n"},
    };
    for (const auto& c : cases) {
        ScriptedHttpServer server(c.response);
        // The redirect needs the server's own address, which is known only once it listens, so it
        // is filled in here.
        if (c.response.isEmpty())
            server.setResponse(httpAnswer(302, "71", "Location: " + urlOn(server, "/moved").toEncoded() + "\r\n"));
        HttpClient client;
        EXPECT_THROW(client.get(urlOn(server)), Error) << c.name;
        if (c.response.isEmpty()) {
            // The 302 itself is the error; its target is never requested.
            EXPECT_EQ(server.requestCount(), 1) << "a redirect is not followed";
        }
    }
    HttpClient client;
    EXPECT_THROW(client.get(QUrl(QStringLiteral("http://") + test::refusingHost() + QStringLiteral("/x"))), Error);
}

TEST(HttpClient, GivesUpWhenTheAnswerStalls) {
    ScriptedHttpServer server(httpAnswer(200, "late"));
    server.hold();
    HttpClient client;
    // The server is held, so only the 300 ms timeout ends get, and the client must not stay busy
    // afterwards.
    client.setTransferTimeout(std::chrono::milliseconds(300));
    EXPECT_THROW(client.get(urlOn(server)), Error);
    EXPECT_FALSE(client.busy());
}

TEST(HttpClient, RefusesASecondRequestWhileOneRuns) {
    ScriptedHttpServer server(httpAnswer(200, "first"));
    server.hold();
    HttpClient client;
    bool refused = false;
    // Fires while the first get waits: the second get must throw at once, and release then lets
    // the first one finish.
    QTimer::singleShot(50, [&] {
        EXPECT_TRUE(client.busy());
        try {
            client.get(urlOn(server));
        } catch (const Error&) {
            refused = true;
        }
        server.release();
    });
    EXPECT_EQ(client.get(urlOn(server)), QByteArray("first"));
    EXPECT_TRUE(refused);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST(HttpClient, RefusesAnOversizedBody) {
    // A 66-byte body against a 16-byte limit.
    ScriptedHttpServer server(httpAnswer(200, QByteArray(64, ' ') + "71"));
    HttpClient client;
    client.setMaxBodyBytes(16);
    EXPECT_THROW(client.get(urlOn(server)), Error);
}

}  // namespace
}  // namespace tolvane::platform
