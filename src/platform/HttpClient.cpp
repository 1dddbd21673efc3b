/*
 * Runs one blocking HTTP GET at a time through a QNetworkAccessManager that uses no proxy, keeps
 * cookies for the client's lifetime, and follows no redirects. get builds the request from the
 * stored headers and spins a local event loop until the reply finishes. Time-outs, oversized
 * answers, network errors and non-2xx statuses are thrown as Error. busy_ refuses a second get
 * while one is waiting in its loop.
 */
#include "platform/HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include "platform/Error.h"

namespace tolvane::platform {

struct HttpClient::Impl {
    QNetworkAccessManager manager;
    Impl() {
        manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        // Owned by the manager; cookies live as long as this client.
        manager.setCookieJar(new QNetworkCookieJar(&manager));
        // Redirects are not followed: a 3xx answer then fails the 2xx status check in get.
        manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

void HttpClient::setHeader(const QByteArray& name, const QByteArray& value) {
    // Names match without case, so setting "accept" after "Accept" replaces the value and keeps
    // the first spelling.
    for (auto& h : headers_) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers_.emplace_back(name, value);
}

QByteArray HttpClient::get(const QUrl& url) {
    // The event loop below lets other code run, so a nested call could arrive here. It is refused.
    if (busy_) throw Error("A request is already running.");
    if (!url.isValid() || url.host().isEmpty()) throw Error("Invalid address.");
    busy_ = true;
    // busy_ is cleared on every exit from get, including a throw.
    const auto notBusy = qScopeGuard([this] { busy_ = false; });

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(static_cast<int>(transferTimeout_.count()));
    for (const auto& [name, value] : headers_) request.setRawHeader(name, value);

    // The QPointer becomes null if the reply is deleted while the loop runs; the checks after the
    // loop rely on that.
    QPointer<QNetworkReply> reply = impl_->manager.get(request);
    // Disconnecting first keeps the lambdas, which capture get's locals, from running after get
    // has returned. An unfinished reply is then aborted and freed later.
    const auto release = qScopeGuard([&reply] {
        if (reply) {
            reply->disconnect();
            if (!reply->isFinished()) reply->abort();
            reply->deleteLater();
        }
    });

    QString failure;
    QEventLoop loop;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    // This timer covers only the time until the request is sent or headers arrive; after that the
    // transfer timeout applies. failure is set before abort so the specific message wins over the
    // abort's own error.
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] {
        failure = QStringLiteral("The connection timed out.");
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        // The empty check keeps the first reason when progress fires again after the abort.
        if (received > maxBodyBytes_ && failure.isEmpty()) {
            failure = QStringLiteral("The answer is too large.");
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connectTimer.start(connectTimeout_);

    // A reply that has already finished would never emit finished, so the loop is skipped for it.
    if (!reply->isFinished()) loop.exec();

    if (!reply) throw Error("The request was cancelled.");
    if (!reply->isFinished()) throw Error("The request was cancelled.");  // the application is quitting
    if (!failure.isEmpty()) throw Error(failure.toStdString());
    if (reply->error() != QNetworkReply::NoError) throw Error(reply->errorString().toStdString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // With no status attribute toInt gives 0, which is reported as "HTTP status 0.".
    if (status < 200 || status > 299) throw Error("HTTP status " + std::to_string(status) + ".");
    QByteArray body = reply->readAll();
    // The final size check applies to the body actually read, even if no progress signal went over
    // the limit.
    if (body.size() > maxBodyBytes_) throw Error("The answer is too large.");
    return body;
}

}  // namespace tolvane::platform
