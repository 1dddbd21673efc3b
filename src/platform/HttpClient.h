#pragma once
// A small blocking HTTP client over Qt Network for the update check.
//
// get() waits for the answer in a nested event loop, so the calling window
// keeps repainting and its menu commands keep working while the request runs
// (they run nested inside get()). One client runs one request at a time.
//
// Settings: HTTP/1.1 only, no proxy, redirects returned rather than
// followed, cookies kept in memory for the life of the client.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <vector>

namespace tolvane::platform {

class HttpClient {
public:
    // Qt has no time-outs of its own for a request. Connecting (name look-up
    // and TCP connect until the request is sent) may take 10 s; after that the
    // transfer fails when no byte moves for 30 s.
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout{30'000};
    // The largest body get() accepts.
    static constexpr qint64 kDefaultMaxBodyBytes = 1 << 20;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A header sent with every request (replaces one of the same name).
    void setHeader(const QByteArray& name, const QByteArray& value);
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { transferTimeout_ = timeout; }
    void setMaxBodyBytes(qint64 bytes) { maxBodyBytes_ = bytes; }

    // Sends a GET for `url` and returns the body of a 2xx answer. Throws
    // tolvane::Error for a failed connection or transfer, a time-out, any
    // other status (a redirect included), a body over the limit, and when a
    // request of this client is already running.
    QByteArray get(const QUrl& url);
    bool busy() const { return busy_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::pair<QByteArray, QByteArray>> headers_;
    std::chrono::milliseconds connectTimeout_ = kDefaultConnectTimeout;
    std::chrono::milliseconds transferTimeout_ = kDefaultTransferTimeout;
    qint64 maxBodyBytes_ = kDefaultMaxBodyBytes;
    bool busy_ = false;
};

}  // namespace tolvane::platform
