#include "jet/file/FileLock.h"

#include <cerrno>

namespace tolvane::jet::file {

int lockWaiting(Env& env, File& file, std::uint64_t at, LockKind kind, int waitMilliseconds) {
    // Polls: a blocking lock cannot be given a time limit portably, and a
    // wait of a few seconds needs no finer steps.
    constexpr int kStep = 20;
    for (int waited = 0;; waited += kStep) {
        const int rc = file.lock(at, 1, kind);
        if (rc != EAGAIN && rc != EWOULDBLOCK) return rc;
        if (waited >= waitMilliseconds) return EAGAIN;
        env.sleep(kStep);
    }
}

HeldLock takeLock(Env& env, File& file, std::uint64_t at, LockKind kind, int waitMilliseconds, int& error) {
    error = lockWaiting(env, file, at, kind, waitMilliseconds);
    return error == 0 ? HeldLock(file, at) : HeldLock();
}

}  // namespace tolvane::jet::file
