#pragma once
// Ends a driver call that waits on a silent server. Some drivers apply the
// query time-out on the server (PostgreSQL's sets statement_timeout there),
// which a paused server or a hung machine never does: the driver then waits
// for an answer for good. The watchdog knows the sockets that a connection
// opened and, while a call is watched, shuts them (shutdown(), not close(),
// so no descriptor is freed under the driver) once the call has lasted
// `limitSeconds` and nothing has arrived on them for as long; the driver then
// fails the call as a lost connection, and the session says the server gave
// no answer. A server that answers, however slowly, is never cut off.
//
// Only on Linux, where the system tells when a socket last received data;
// elsewhere it watches nothing, and the drivers' own time-outs are all there is.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane::platform {

// The open stream sockets of this process, to tell afterwards which ones a
// connection opened.
class SocketSnapshot {
public:
    SocketSnapshot();  // the sockets open now
    // The sockets open now that were not open when `before` was taken.
    static std::vector<int> opened(const SocketSnapshot& before);

private:
    std::vector<std::pair<int, unsigned long>> sockets_;  // descriptor, inode
};

class OdbcSilenceWatchdog {
public:
    OdbcSilenceWatchdog(std::vector<int> sockets, int limitSeconds);
    // For a login: the sockets are those opened since `before`, looked for
    // again as the watched call goes on (the driver opens them during it,
    // and may try again on a new one: FreeTDS tries each protocol version),
    // and shut once the call has lasted `limitSeconds` and they have been
    // silent for `silenceSeconds`.
    OdbcSilenceWatchdog(const SocketSnapshot& before, int limitSeconds, int silenceSeconds);
    ~OdbcSilenceWatchdog();
    OdbcSilenceWatchdog(const OdbcSilenceWatchdog&) = delete;
    OdbcSilenceWatchdog& operator=(const OdbcSilenceWatchdog&) = delete;

    // Watches the calls made while the returned object lives.
    class Watch {
    public:
        explicit Watch(OdbcSilenceWatchdog* dog);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        OdbcSilenceWatchdog* dog_;
    };
    Watch watch() { return Watch(sockets_.empty() && !discover_ ? nullptr : this); }

private:
    void run();
    void setSockets(std::vector<int> sockets);
    bool silentFor(int socket, std::chrono::milliseconds limit) const;

    const SocketSnapshot* discover_ = nullptr;
    std::vector<int> sockets_;
    std::vector<unsigned long> inodes_;  // of sockets_, as opened
    std::chrono::seconds limit_;
    std::chrono::seconds silence_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool watching_ = false;
    bool fired_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point since_;
    std::thread thread_;
};

}  // namespace tolvane::platform
