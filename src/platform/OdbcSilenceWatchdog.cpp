/*
 * Implements the watchdog. A socket snapshot reads /proc/self/fd to list this process's socket
 * descriptors with their inodes, and the watchdog keeps the descriptors it watches next to the
 * inodes they had when taken. A Watch marks a call as in progress under the mutex and starts the
 * background thread on first use. The thread wakes each second while a call is watched and, for a
 * login, looks for the connection's sockets again. Once the call has passed limit_ and every
 * socket has received nothing for silence_, it shuts the sockets still holding their original
 * socket and ends for good. Off Linux every piece does nothing.
 */
#include "platform/OdbcSilenceWatchdog.h"

#include <algorithm>
#include <system_error>

#ifdef __linux__
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#endif

namespace tolvane::platform {

#ifdef __linux__
namespace {

// The inode of a descriptor's socket ("socket:[1234]"); 0 for anything else.
unsigned long socketInode(const std::filesystem::path& link) {
    // A descriptor closed during the scan makes read_symlink fail; ec keeps that from throwing,
    // and the descriptor then counts as no socket.
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(link, ec).string();
    if (ec || target.rfind("socket:[", 0) != 0) return 0;
    // The number after the 8-character prefix is parsed, and strtoul stops at the closing ']'.
    return std::strtoul(target.c_str() + 8, nullptr, 10);
}

unsigned long socketInode(int fd) { return socketInode("/proc/self/fd/" + std::to_string(fd)); }

}  // namespace

SocketSnapshot::SocketSnapshot() {
    std::error_code ec;
    // With ec, a missing /proc gives an empty snapshot rather than an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const unsigned long inode = socketInode(entry.path());
        if (inode != 0) sockets_.emplace_back(std::atoi(entry.path().filename().c_str()), inode);
    }
}

// Whole (descriptor, inode) pairs are compared, so a descriptor number that now holds a different
// socket counts as opened; only stream sockets are kept.
std::vector<int> SocketSnapshot::opened(const SocketSnapshot& before) {
    const SocketSnapshot now;
    std::vector<int> out;
    for (const auto& s : now.sockets_) {
        if (std::find(before.sockets_.begin(), before.sockets_.end(), s) != before.sockets_.end()) continue;
        int type = 0;
        socklen_t size = sizeof type;
        if (::getsockopt(s.first, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM) out.push_back(s.first);
    }
    return out;
}

bool OdbcSilenceWatchdog::silentFor(int socket, std::chrono::milliseconds limit) const {
    tcp_info info{};
    socklen_t size = sizeof info;
    // Not a TCP socket (a local one): its server is on this machine.
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
    // tcpi_last_data_recv is in milliseconds; with silence_ at 40 s, a socket quiet for 41000 ms
    // counts as silent.
    return std::chrono::milliseconds(info.tcpi_last_data_recv) >= limit;
}
#else
SocketSnapshot::SocketSnapshot() = default;
std::vector<int> SocketSnapshot::opened(const SocketSnapshot&) { return {}; }
bool OdbcSilenceWatchdog::silentFor(int, std::chrono::milliseconds) const { return false; }
#endif

// With a fixed list, the silence asked of the sockets equals the time the call must have lasted.
OdbcSilenceWatchdog::OdbcSilenceWatchdog(std::vector<int> sockets, int limitSeconds)
    : limit_(limitSeconds), silence_(limitSeconds) {
    setSockets(std::move(sockets));
}

OdbcSilenceWatchdog::OdbcSilenceWatchdog(const SocketSnapshot& before, int limitSeconds, int silenceSeconds)
    : discover_(&before), limit_(limitSeconds), silence_(silenceSeconds) {}

void OdbcSilenceWatchdog::setSockets(std::vector<int> sockets) {
    sockets_ = std::move(sockets);
    // inodes_ is rebuilt so that it stays index for index with sockets_, as run() requires.
    inodes_.clear();
#ifdef __linux__
    // Each descriptor with its socket, so that one the driver closed and the
    // system gave to something else is never touched.
    for (int s : sockets_) inodes_.push_back(socketInode(s));
#endif
}

OdbcSilenceWatchdog::~OdbcSilenceWatchdog() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // stopping_ is set under the mutex, so run() cannot test it and then miss the
        // notification.
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

OdbcSilenceWatchdog::Watch::Watch(OdbcSilenceWatchdog* dog) : dog_(dog) {
    // watch() passes null when there is nothing to watch; no state is touched then.
    if (!dog_) return;
    {
        const std::lock_guard<std::mutex> lock(dog_->mutex_);
        dog_->watching_ = true;
        // since_ restarts with every watched call, so limit_ is measured per call, not per
        // session.
        dog_->since_ = std::chrono::steady_clock::now();
        // The thread starts with the first call watched: most sessions make a few.
        // Without a thread to be had, the call goes unwatched.
        if (!dog_->thread_.joinable()) {
            try {
                dog_->thread_ = std::thread([d = dog_] { d->run(); });
            } catch (const std::system_error&) {
                dog_->watching_ = false;
                dog_ = nullptr;
                return;
            }
        }
    }
    // Wakes a thread that waits for a call to start.
    dog_->changed_.notify_all();
}

OdbcSilenceWatchdog::Watch::~Watch() {
    if (!dog_) return;
    const std::lock_guard<std::mutex> lock(dog_->mutex_);
    // Only watching_ is cleared: the thread stays, idle until the next call, and the destructor
    // joins it.
    dog_->watching_ = false;
}

void OdbcSilenceWatchdog::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_ && !fired_) {
        if (!watching_) {
            changed_.wait(lock);
            continue;
        }
        // Sleeps up to a second, or until a call starts or ends or the watchdog stops.
        changed_.wait_for(lock, std::chrono::seconds(1));
        if (discover_) setSockets(SocketSnapshot::opened(*discover_));
        // With limit_ at 40 s, a call 39 s old is passed over without looking at its sockets.
        if (stopping_ || !watching_ || sockets_.empty() || std::chrono::steady_clock::now() - since_ < limit_) continue;
        // One socket that still receives keeps them all open.
        const bool silent = std::all_of(sockets_.begin(), sockets_.end(), [this](int s) { return silentFor(s, silence_); });
        if (!silent) continue;
#ifdef __linux__
        for (std::size_t i = 0; i < sockets_.size(); ++i)
            if (socketInode(sockets_[i]) == inodes_[i]) ::shutdown(sockets_[i], SHUT_RDWR);
#endif
        // The loop ends here, so sockets are shut at most once; later calls go unwatched.
        fired_ = true;
    }
}

}  // namespace tolvane::platform
