#pragma once
// The writer's page cache over one database file: the write policy over
// the page-cache core (cache/PageCache.h), which holds the pages, their LRU
// order, the spare buffers and the last-page fast path. This policy adds
// what writing needs: changed pages, which of them existed at the last
// commit (those are pinned), the batch eviction of the rest through the
// page writer's thread, the disk reserve and the commit through the journal.
//
// Invariants:
//  - The file on disk holds a complete, consistent database: the one
//    written by the last successful commit(). Pages changed since then live
//    only in the cache, except pages appended since the last commit, which
//    may be written early (nothing on disk refers to them yet).
//  - A commit is atomic: it goes through the rollback journal
//    (file/RollbackJournal.h), begun as soon as a transaction first grows
//    the file, so a crash at any point leaves the last commit once the next
//    open has rolled the journal back (pages appended since included).
//  - The store holds the writer lock (file/FileLock.h) from open to close,
//    and the commit lock while it overwrites pages: one writer at a time,
//    and no reader sees a half-written commit.
//  - Error state: once a commit or a background write has failed, the file
//    is rolled back to the last commit and nothing is committed again; every
//    later operation raises that error, and close() only releases the file.
//  - A changed page that existed at the last commit is never written on its
//    own and never evicted (it is pinned in the cache until the next commit).
//    Callers commit between operations when wantsCommit() says so, which
//    bounds the cache.
//  - Disk space for appended pages is reserved (the file is grown ahead of
//    need) before the pages are handed out, so an operation that has called
//    reserve() cannot fail half-way for lack of space; the reservation fails
//    instead, with the system's reason, before anything changed. commit()
//    cuts the file back to exactly its pages.
//  - A pointer returned by read()/write() stays valid for the next
//    kCapacity - 1 page accesses: eviction keeps the kCapacity most recently
//    used pages.
//  - Appended pages leave the cache through a PageWriter, which writes them
//    on its own thread; a page it still holds is never read back from the
//    file, and commit() waits for all of them (and reports a failed write)
//    before it writes anything that could refer to them.
#include "jet/cache/PageCache.h"
#include "jet/file/File.h"
#include "jet/file/FileLock.h"
#include "jet/file/RollbackJournal.h"
#include "jet/format/Coding.h"
#include "jet/format/Layout.h"
#include "jet/write/PageWriter.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace tolvane::jet::write {

class PageStore {
public:
    static constexpr std::size_t kCapacity = 2048;
    // Pages held beyond kCapacity before the oldest are evicted together.
    static constexpr std::size_t kEvictBatch = 256;

    // Opens an existing database file for reading and writing, as its only
    // writer (waiting a few seconds for another to finish), after rolling
    // back what a writer that died left half-done.
    explicit PageStore(const std::filesystem::path& path, file::Env& env = file::Env::system());
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::uint32_t pageCount() const { return pageCount_; }

    const std::uint8_t* read(std::uint32_t page);
    std::uint8_t* write(std::uint32_t page);  // marks the page changed
    // As write(), for a caller that replaces all kPageSize bytes: a page not
    // in the cache is not read first, and its bytes are undefined.
    std::uint8_t* overwrite(std::uint32_t page);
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
    bool failed() const { return failed_; }  // in the error state
    // An operation that failed part-way calls this: the error state, the
    // file rolled back to the last commit; every operation and commit then
    // raises an error naming `why`, and close() only releases the file.
    void abandon(const std::string& why);

private:
    using Entry = PageCache::Entry;
    Entry& load(std::uint32_t page, bool fromDisk = true);
    std::uint8_t* markChanged(Entry& e);
    void evictIfFull();
    // Writes the pages (ascending) with one call per run of consecutive pages.
    void writePages(const std::vector<PageRef>& pages);
    [[noreturn]] void fail(const std::string& what, int err) const;
    [[noreturn]] void failedToWrite(int err);  // a background write failed: error state
    void waitForWrites();
    void checkStillThere() const;
    void growFor(std::uint32_t pages);  // reserve() without the check for failed writes
    void growByWriting(std::uint64_t end);
    void writeCommit();
    void beginTransaction();
    // Rolls the file back to the last commit and enters the error state.
    void enterErrorState(const std::string& why);
    void rollBack();
    void release();

    std::filesystem::path path_;
    file::Env& env_;
    std::unique_ptr<file::File> file_;
    file::HeldLock writerLock_;
    std::unique_ptr<file::RollbackJournal> journal_;
    bool failed_ = false;
    std::string failure_;  // the error that caused the error state
    std::uint32_t pageCount_ = 0;
    std::uint32_t committedPageCount_ = 0;  // pages that existed at the last commit (changed ones are pinned)
    std::uint32_t diskPageCount_ = 0;       // pages the file physically holds
    std::uint64_t reservedBytes_ = 0;
    file::FileId id_;
    PageCache cache_{kCapacity + kEvictBatch};
    std::unique_ptr<PageWriter> writer_;  // writes evicted appended pages
};

}  // namespace tolvane::jet::write
