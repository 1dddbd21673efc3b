#pragma once
// The writer's page cache over one database file: the write policy over
// the page-cache core (cache/PageCache.h), which holds the pages, their LRU
// order, the spare buffers and the last-page fast path. This policy adds
// what writing needs: changed pages, which of them existed at the last
// commit (those are pinned), the batch eviction of the rest through the
// page writer's thread, the disk reserve and the commit through the journal.
//
// States (state(), checked by assertState() on the way into and out of
// every operation in debug builds):
//
//   Closed <--release()-- Clean --change/append/reserve--> Changing
//                           ^  ^                              |
//                           |  +---------- commit() ----------+
//                           |                 |  any failure
//                           +-- (none) ---  Failed  <---------+
//
//   Clean     Open, the writer lock held; no page changed since the last
//             commit, no journal, the file exactly the committed pages.
//   Changing  A transaction under way: pages changed in the cache, and,
//             once the file has grown, a journal (state Open).
//   Committing  Inside commit(): the journal sealed, the commit lock held,
//             pages being overwritten in place.
//   Failed    The error state: the file rolled back to the last commit (or
//             its journal left hot for the next open), every operation
//             raises the error that caused it, close() only releases.
//   Closed    No file.
//
// Invariants (numbered as assertState() checks them):
//  1. The file on disk holds a complete, consistent database: the one
//     written by the last successful commit(). Pages changed since then
//     live only in the cache, except pages appended since the last commit,
//     which may be written early (nothing on disk refers to them yet).
//  2. A commit is atomic: it goes through the rollback journal
//     (file/RollbackJournal.h), begun as soon as a transaction first grows
//     the file, so a crash at any point leaves the last commit once the next
//     open has rolled the journal back (pages appended since included).
//  3. The store holds the writer lock (file/FileLock.h) from open to close,
//     on the file its path names, and the commit lock from just before the
//     journal is sealed until the commit is over: one writer at a time, no
//     reader sees a half-written commit, and a commit that cannot have the
//     commit lock gives up before any page is overwritten, its journal gone.
//  4. In the Failed state nothing is committed again. Any exception puts
//     the store there, a failed allocation as much as a failed write: the
//     state is entered before anything that could itself fail.
//  5. A changed page that existed at the last commit is never written on its
//     own and never evicted (it is pinned in the cache until the next commit).
//     Callers commit between operations when wantsCommit() says so, which
//     bounds the cache.
//  6. Disk space for appended pages is reserved (the file is grown ahead of
//     need) before the pages are handed out, so an operation that has called
//     reserve() cannot fail half-way for lack of space; the reservation fails
//     instead, with the system's reason, before anything changed. commit()
//     cuts the file back to exactly its pages.
//  7. A pointer returned by read()/change() stays valid for the next
//     kCapacity - 1 page accesses: eviction keeps the kCapacity most recently
//     used pages.
//  8. Appended pages leave the cache through a PageWriter, which writes them
//     on its own thread; a page it still holds is never read back from the
//     file, and commit() waits for all of them (and reports a failed write)
//     before it writes anything that could refer to them.
//  9. committedPageCount_ <= diskPageCount_, committedPageCount_ <=
//     pageCount_, and the pageCount_ pages fit in the reserved bytes.
#include "jet/cache/PageCache.h"
#include "jet/file/File.h"
#include "jet/file/FileLock.h"
#include "jet/file/RollbackJournal.h"
#include "jet/format/Coding.h"
#include "jet/format/Layout.h"
#include "jet/write/PageWriter.h"

#include <exception>
#include <filesystem>
#include <string_view>
#include <memory>
#include <vector>

namespace tolvane::jet::write {

class PageStore {
public:
    enum class State { Closed, Clean, Changing, Committing, Failed };
    static constexpr std::size_t kCapacity = 2048;
    // Pages held beyond kCapacity before the oldest are evicted together.
    static constexpr std::size_t kEvictBatch = 256;

    // Opens an existing database file for reading and writing, as its only
    // writer (waiting a few seconds for another to finish), after rolling
    // back what a writer that died left half-done.
    explicit PageStore(const std::filesystem::path& path, file::Env& env = file::Env::system());
    // The same over `file`, already open for writing at `path` with the
    // writer lock held (`writerLock`, on `file`).
    PageStore(const std::filesystem::path& path, std::unique_ptr<file::File> file, file::HeldLock writerLock,
              file::Env& env);
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::uint32_t pageCount() const { return pageCount_; }
    State state() const { return state_; }

    const std::uint8_t* read(std::uint32_t page);
    // The page's bytes to change in the cache: marks it changed (it reaches
    // the file at the next commit).
    std::uint8_t* change(std::uint32_t page);
    // As change(), for a caller that replaces all kPageSize bytes: a page not
    // in the cache is not read first, and its bytes are undefined.
    std::uint8_t* changeAll(std::uint32_t page);
    // A new zero-filled page at the end of the file (changed, not yet on disk).
    std::uint32_t append();
    // Makes sure that `pages` more pages can be appended without running out
    // of disk space.
    void reserve(std::uint32_t pages);

    // Writes every changed page, appended ones first, and syncs the file.
    void commit();
    void close();  // commit, then release the file; idempotent
    bool wantsCommit() const;  // many changed pages are held back
    // Raises the error of a write that failed on the writer's thread, after
    // entering the error state. Every operation learns of it here (or in
    // reserve()) before it changes anything; once it is raised, no later
    // commit succeeds.
    void failIfAWriteFailed();
    bool isOpen() const { return file_ != nullptr; }
    bool failed() const { return state_ == State::Failed; }
    // An operation that failed part-way calls this: the error state, the
    // file rolled back to the last commit; every operation and commit then
    // raises an error naming `why`, and close() only releases the file.
    void abandon(const std::string& why);
    // In state Clean (just after a commit): gives the file the name
    // `target` in one step (replacing a file there when `replace`), made
    // durable, and goes on under that name.
    void renameTo(const std::filesystem::path& target, bool replace);
    // The same for an exception of any kind (named by messageOf()); never
    // throws, so it can run where memory is exhausted.
    void abandon(std::exception_ptr cause) noexcept;
    // Runs `step` of an operation; should anything escape it, the operation
    // is abandoned (above) and the exception passes on.
    template <typename Step>
    decltype(auto) abandonOnError(Step&& step) {
        try {
            return step();
        } catch (...) {
            abandon(std::current_exception());
            throw;
        }
    }

private:
    using Entry = PageCache::Entry;
    void openLocked();  // after the writer lock is held: recovery, size, journal, writer thread
    bool assertState() const;
    Entry& load(std::uint32_t page, bool fromDisk = true);
    std::uint8_t* markChanged(Entry& e);
    void evictIfFull();
    void evictOldest();  // evictIfFull() without the guard
    // Writes the pages (ascending) with one call per run of consecutive pages.
    void writePages(const std::vector<PageRef>& pages);
    [[noreturn]] void fail(const std::string& what, int err) const;
    [[noreturn]] void failedToWrite(int err);  // a background write failed: error state
    [[noreturn]] void inUse() const;
    void waitForWrites();
    void checkStillThere() const;
    void growFor(std::uint32_t pages);  // reserve() without the check for failed writes
    void growByWriting(std::uint64_t end);
    void writeCommit();
    void beginTransaction();
    // Enters the error state and rolls the file back to the last commit.
    void enterErrorState(std::string_view why) noexcept;
    [[noreturn]] void raiseFailure() const;  // the error that caused the error state
    void rollBack();
    void release();

    std::filesystem::path path_;
    file::Env& env_;
    std::unique_ptr<file::File> file_;
    file::HeldLock writerLock_;
    file::HeldLock commitLock_;  // during a commit and the rollback of a failed one
    std::unique_ptr<file::RollbackJournal> journal_;
    State state_ = State::Closed;
    std::string failure_;  // the error that caused the error state (empty: no memory was left to keep it)
    std::uint32_t pageCount_ = 0;
    std::uint32_t committedPageCount_ = 0;  // pages that existed at the last commit (changed ones are pinned)
    std::uint32_t diskPageCount_ = 0;       // pages the file physically holds
    std::uint64_t reservedBytes_ = 0;
    std::vector<std::uint32_t> lastOverwritten_;  // pages the last commit overwrote: the next journal's witnesses
    file::FileId id_;
    PageCache cache_{kCapacity + kEvictBatch};
    std::unique_ptr<PageWriter> writer_;  // writes evicted appended pages
};

}  // namespace tolvane::jet::write
