/*
 * A background thread writes queued jobs of pages to the file and hands their buffers back as
 * spares. submit() appends a job under mutex_ and wakes the thread. run() pops jobs one at a time
 * and publishes the popped job's page range through writing_, so holds() and drain() can see it.
 * After each job, done_ wakes both submit() and drain(). The first failure stays in error_, and
 * later jobs are then skipped, but their buffers are still recycled.
 */
#include "jet/write/PageWriter.h"

#include <cerrno>

namespace tolvane::jet::write {

// thread_ is the last member, so every other member is constructed before run() starts on it.
PageWriter::PageWriter(file::File& file) : file_(file), thread_([this] { run(); }) {}

PageWriter::~PageWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    // join() waits for the job under way, because run() only sees stop_ once it takes the lock
    // again.
    thread_.join();
}

void PageWriter::submit(std::vector<Page> pages) {
    if (pages.empty()) return;
    std::unique_lock lock(mutex_);
    // This is the bound on memory: it waits on done_, which run() signals after every job.
    done_.wait(lock, [&] { return queue_.size() < kMaxQueued; });
    queue_.push_back(std::move(pages));
    lock.unlock();
    wake_.notify_one();
}

int PageWriter::drain() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough on its own, because a popped job is still being written until
    // writing_ is cleared.
    done_.wait(lock, [&] { return queue_.empty() && !writing_; });
    return error_.load();
}

bool PageWriter::holds(std::uint32_t page) const {
    std::lock_guard lock(mutex_);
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
        // The lock is released for the write, so submit(), holds() and takeSpares() are not held
        // up by the disk.
        lock.unlock();
        // After a failure nothing more is written: no commit can follow it,
        // so the pages queued behind are moot.
        if (error_.load() == 0)
            if (const int err = writeJob(job)) error_.store(err);
        lock.lock();
        try {
            for (auto& p : job) spares_.push_back(std::move(p.data));
        } catch (...) {
            // No room to keep them as spares: they are freed with the job.
        }
        writing_ = false;
        done_.notify_all();
    }
}

int PageWriter::writeJob(const std::vector<Page>& job) {
    try {
        std::vector<PageRef> refs;
        refs.reserve(job.size());
        for (const auto& p : job) refs.push_back({p.number, p.data.get()});
        int err = writePageRuns(file_, refs.data(), refs.size());
        unsynced_ += job.size();
        // Pages already on the disk make the sync at commit short.
        if (err == 0 && unsynced_ >= kSyncEvery) {
            unsynced_ = 0;
            err = file_.sync();
        }
        return err;
    } catch (...) {
        std::lock_guard lock(mutex_);
        thrown_ = std::current_exception();
        return kThrew;
    }
}

std::exception_ptr PageWriter::thrown() const {
    std::lock_guard lock(mutex_);
    return thrown_;
}

int writePageRuns(file::File& file, const PageRef* pages, std::size_t count) {
    constexpr std::size_t kMaxRun = 256;
    file::ConstBuffer parts[kMaxRun];
    for (std::size_t i = 0; i < count;) {
        std::size_t n = 0;
        // A run ends at a gap in the numbers or after 256 pages. For example, pages 5, 6, 7 and 9
        // become two writes: 5 to 7, then 9.
        while (i + n < count && n < kMaxRun && pages[i + n].number == pages[i].number + n) {
            parts[n] = {pages[i + n].data, kPageSize};
            ++n;
        }
        // The number is widened before multiplying, so the byte offset does not wrap for high page
        // numbers.
        if (const int err = file.write(std::uint64_t{pages[i].number} * kPageSize, parts, n)) return err;
        i += n;
    }
    return 0;
}

}  // namespace tolvane::jet::write
