#pragma once
// Writes pages to the database file on a thread of its own, so that the
// copy into the system's file cache and the start of the disk writes
// overlap with the work that produces the next pages.
//
// Only pages that nothing on disk refers to yet are handed over (pages
// appended since the last commit), so a write that fails here damages
// nothing: the failure is kept and reported by the next check() or drain()
// on the owner's thread, before the owner commits anything that would
// refer to those pages. The thread never ends the process: an exception
// there (a failed allocation) is kept too and handed to the owner.
//
// Invariants:
//  - A page handed over is written before drain() returns, unless an
//    earlier write failed, in which case drain() reports that failure.
//  - holds(page) is true from submit() until the page is on its way to
//    the disk; the owner must not read such a page from the file before
//    drain().
//  - The buffers handed over come back through takeSpares() once written,
//    so the owner's buffers are reused and memory stays bounded: at most
//    kMaxQueued jobs wait, and submit() blocks while that many do.
#include "jet/file/File.h"
#include "jet/format/Coding.h"
#include "jet/format/Layout.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane::jet::write {

struct PageRef {
    std::uint32_t number;
    const std::uint8_t* data;  // kPageSize bytes
};
// Writes pages given in ascending order of number with one write per run
// of consecutive pages. Returns 0, or the errno of the write that failed.
int writePageRuns(file::File& file, const PageRef* pages, std::size_t count);

class PageWriter {
public:
    using Buffer = std::unique_ptr<std::uint8_t[]>;
    struct Page {
        std::uint32_t number;
        Buffer data;  // kPageSize bytes
    };
    static constexpr std::size_t kMaxQueued = 8;
    // What drain() and check() return when the writer's thread raised an
    // exception rather than meeting a failed write; thrown() gives it.
    static constexpr int kThrew = -1;

    explicit PageWriter(file::File& file);
    // Stops after the write under way; pages still queued are dropped
    // (nothing refers to them).
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Queues pages in ascending order of number for writing.
    void submit(std::vector<Page> pages);
    // Waits until every queued page is written. Returns 0, or the errno of
    // the first write that failed (which stays reported until reset()).
    int drain();
    // The errno of a failed write, without waiting; 0 when none failed.
    int check() const { return error_.load(std::memory_order_relaxed); }
    // The exception behind kThrew (null otherwise).
    std::exception_ptr thrown() const;
    bool holds(std::uint32_t page) const;
    // Buffers of written pages, for reuse.
    void takeSpares(std::vector<Buffer>& into);

private:
    void run();
    int writeJob(const std::vector<Page>& job);  // 0, an errno, or kThrew

    file::File& file_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;   // work queued, or stop
    std::condition_variable done_;   // a job finished
    std::deque<std::vector<Page>> queue_;
    // The pages of the job being written, first and last number.
    bool writing_ = false;
    std::uint32_t writingFirst_ = 0;
    std::uint32_t writingLast_ = 0;
    std::vector<Buffer> spares_;
    bool stop_ = false;
    static constexpr std::size_t kSyncEvery = 2048;  // pages (8 MiB)
    std::size_t unsynced_ = 0;                       // pages written since the last sync (writer's thread only)
    std::atomic<int> error_{0};
    std::exception_ptr thrown_;  // set before error_ becomes kThrew
    std::thread thread_;
};

}  // namespace tolvane::jet::write
