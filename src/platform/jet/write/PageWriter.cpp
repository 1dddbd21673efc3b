/*
 * Writes batches of pages to a file descriptor on one background thread. submit() queues a sorted
 * batch and blocks while kMaxQueued batches are already waiting. run() takes the front batch and
 * releases the lock while it writes. Afterwards run() moves the page buffers into spares_, where
 * takeSpares() collects them for reuse. drain() waits until nothing is queued or being written and
 * returns the stored error, and holds() tells whether a page number falls within the range of a
 * pending batch. writePageRuns() groups consecutive page numbers into one positioned vector write
 * each.
 */
#include "platform/jet/write/PageWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace tolvane::jet::write {

// The thread starts at once and sleeps on wake_ until work or stop_ arrives.
PageWriter::PageWriter(int fd) : fd_(fd), thread_([this] { run(); }) {}

PageWriter::~PageWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Queued batches are dropped unwritten, but a batch already being written finishes,
        // because join() waits for run() to relock and see stop_.
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void PageWriter::submit(std::vector<Page> pages) {
    if (pages.empty()) return;
    std::unique_lock lock(mutex_);
    // The wait on done_ is the back-pressure: the caller stalls until run() finishes a batch and
    // notifies.
    done_.wait(lock, [&] { return queue_.size() < kMaxQueued; });
    queue_.push_back(std::move(pages));
    lock.unlock();
    wake_.notify_one();
}

int PageWriter::drain() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return queue_.empty() && !writing_; });
    return error_.load();
}

bool PageWriter::holds(std::uint32_t page) const {
    std::lock_guard lock(mutex_);
    // Only the first and last page numbers are compared, so a number inside a batch's range counts
    // as held even if that batch skips it.
    if (writing_ && page >= writingFirst_ && page <= writingLast_) return true;
    for (const auto& job : queue_)
        if (page >= job.front().number && page <= job.back().number) return true;
    return false;
}

void PageWriter::takeSpares(std::vector<Buffer>& into) {
    std::lock_guard lock(mutex_);
    for (auto& b : spares_) into.push_back(std::move(b));
    spares_.clear();
}

void PageWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        std::vector<Page> job = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        writingFirst_ = job.front().number;
        writingLast_ = job.back().number;
        lock.unlock();
        // After a failure nothing more is written: no commit can follow it,
        // so the pages queued behind are moot.
        if (error_.load() == 0) {
            std::vector<PageRef> refs;
            refs.reserve(job.size());
            for (const auto& p : job) refs.push_back({p.number, p.data.get()});
            int err = writePageRuns(fd_, refs.data(), refs.size());
            // unsynced_ counts pages written since this thread last synced; it resets only after a
            // successful batch reaches kSyncEvery.
            unsynced_ += job.size();
            // Pages already on the disk make the sync at commit short.
            if (err == 0 && unsynced_ >= kSyncEvery) {
                unsynced_ = 0;
                if (::fdatasync(fd_) != 0) err = errno;
            }
            if (err) error_.store(err);
        }
        lock.lock();
        // Buffers return as spares whether or not they were written, including after an earlier
        // error.
        for (auto& p : job) spares_.push_back(std::move(p.data));
        writing_ = false;
        done_.notify_all();
    }
}

int writePageRuns(int fd, const PageRef* pages, std::size_t count) {
    constexpr std::size_t kMaxRun = 256;
    // There are at most 256 iovecs per call, so a run of 300 consecutive pages goes out as 256
    // pages and then 44.
    iovec parts[kMaxRun];
    for (std::size_t i = 0; i < count;) {
        std::size_t n = 0;
        // A run grows while numbers stay consecutive: pages 5, 6, 7 and 9 give a run of three at
        // offset 5 * kPageSize, then a run of one.
        while (i + n < count && n < kMaxRun && pages[i + n].number == pages[i].number + n) {
            parts[n].iov_base = const_cast<std::uint8_t*>(pages[i + n].data);
            parts[n].iov_len = kPageSize;
            ++n;
        }
        const off_t at = static_cast<off_t>(pages[i].number) * static_cast<off_t>(kPageSize);
        const std::size_t total = n * kPageSize;
        std::size_t done = 0;
        while (done < total) {
            // After a short write, go on from the first byte not written.
            const std::size_t k = done / kPageSize;
            const std::size_t skip = done % kPageSize;
            const iovec whole = parts[k];
            parts[k].iov_base = static_cast<std::uint8_t*>(parts[k].iov_base) + skip;
            parts[k].iov_len -= skip;
            const ssize_t w = ::pwritev(fd, parts + k, static_cast<int>(n - k), at + static_cast<off_t>(done));
            parts[k] = whole;
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            // A zero-byte write is reported as ENOSPC, so the loop cannot spin forever.
            if (w == 0) return ENOSPC;
            done += static_cast<std::size_t>(w);
        }
        i += n;
    }
    return 0;
}

}  // namespace tolvane::jet::write
