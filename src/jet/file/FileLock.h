#pragma once
// The locks that keep writers apart and readers away from a half-written
// commit. Both are byte-range locks on the database file itself, on bytes
// that hold no data: a Jet 4 file is at most 2 GB, and Jet's own lock
// offsets are 32-bit, so bytes from 4 GiB on are ours alone. Other
// programs that read or write the file are not blocked by them (Windows
// enforces byte-range locks, but only on the bytes locked).
//
//  - The writer lock (one byte): held exclusively by a write session for
//    its whole length (an append from its first insert to its close, one
//    add, one delete). A second writer waits a few seconds for it, then
//    gives up with EAGAIN and changes nothing.
//  - The commit lock (one byte): held exclusively by the writer from just
//    before it seals its journal (no page overwritten yet) until the
//    journal is gone, and while a hot journal is rolled back; held shared by
//    a reader for each read it makes, and no longer. So a reader waits for
//    at most one commit, a commit waits for one read at most, and a reader
//    that stalls between reads holds nobody up. A writer that cannot have
//    it in time gives up before any page is overwritten.
//
// The locks belong to the open file, not to the process, so two windows of
// one process exclude each other as two processes do.
#include "jet/file/File.h"

#include <utility>

namespace tolvane::jet::file {

constexpr std::uint64_t kWriterLockByte = std::uint64_t{1} << 32;
constexpr std::uint64_t kCommitLockByte = kWriterLockByte + 1;

// How long a second writer waits before it refuses.
constexpr int kWriterWaitMilliseconds = 5000;
// How long a reader waits for a commit, and a commit for the reads under
// way, before giving up: far longer than a commit or one read takes.
constexpr int kCommitWaitMilliseconds = 5000;

// Takes the lock on byte `at`, retrying for up to `waitMilliseconds`.
// Returns 0, EAGAIN when it stayed taken, or another error.
int lockWaiting(Env& env, File& file, std::uint64_t at, LockKind kind, int waitMilliseconds);

// A lock held until destruction (or release()).
class HeldLock {
public:
    HeldLock() = default;
    HeldLock(File& file, std::uint64_t at) : file_(&file), at_(at) {}
    ~HeldLock() { release(); }
    HeldLock(HeldLock&& o) noexcept : file_(std::exchange(o.file_, nullptr)), at_(o.at_) {}
    HeldLock& operator=(HeldLock&& o) noexcept {
        if (this != &o) {
            release();
            file_ = std::exchange(o.file_, nullptr);
            at_ = o.at_;
        }
        return *this;
    }
    bool held() const { return file_ != nullptr; }
    void release() {
        if (file_) file_->unlock(at_, 1);
        file_ = nullptr;
    }

private:
    File* file_ = nullptr;
    std::uint64_t at_ = 0;
};

// lockWaiting() that returns the lock as a HeldLock; `error` gets the result.
HeldLock takeLock(Env& env, File& file, std::uint64_t at, LockKind kind, int waitMilliseconds, int& error);

}  // namespace tolvane::jet::file
