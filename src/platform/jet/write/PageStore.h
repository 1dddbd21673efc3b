#pragma once
// The writer's page cache over one database file.
//
// Invariants:
//  - The file on disk always holds a complete, consistent database: the one
//    written by the last successful commit(). Pages changed since then live
//    only in the cache, except pages appended since the last commit, which
//    may be written early (nothing on disk refers to them yet).
//  - A changed page that existed at the last commit is never written on its
//    own and never evicted: it stays in the cache until the next commit.
//    Callers commit between operations when wantsCommit() says so, which
//    bounds the cache.
//  - Disk space for appended pages is reserved (the file is grown ahead of
//    need) before the pages are handed out, so an operation that has called
//    reserve() cannot fail half-way for lack of space; the reservation fails
//    instead, with the system's reason, before anything changed. commit()
//    cuts the file back to exactly its pages.
//  - A pointer returned by read()/write() stays valid for the next
//    kCapacity - 1 page accesses.
//  - Appended pages leave the cache through a PageWriter, which writes them
//    on its own thread; a page it still holds is never read back from the
//    file, and commit() waits for all of them (and reports a failed write)
//    before it writes anything that could refer to them.
#include "platform/jet/write/Bytes.h"
#include "platform/jet/write/PageWriter.h"

#include <filesystem>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tolvane::jet::write {

class PageStore {
public:
    static constexpr std::size_t kCapacity = 2048;
    // Pages held beyond kCapacity before the oldest are evicted together.
    static constexpr std::size_t kEvictBatch = 256;

    // Opens an existing database file for reading and writing.
    explicit PageStore(const std::filesystem::path& path);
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
    // Raises the error of a write that failed on the writer's thread. Every
    // operation learns of it here (or in reserve()) before it changes
    // anything; once it is raised, no later commit succeeds.
    void failIfAWriteFailed() const;
    bool isOpen() const { return fd_ >= 0; }
    // An operation that failed part-way calls this: from then on nothing
    // more is written, every operation and commit raises an error naming
    // `why`, and close() releases the file as of the last commit.
    void abandon(const std::string& why);

private:
    struct Slot {
        std::unique_ptr<std::uint8_t[]> data;
        bool dirty = false;
        std::list<std::uint32_t>::iterator lru;
    };
    Slot& load(std::uint32_t page, bool fromDisk = true);
    std::uint8_t* markChanged(std::uint32_t page, Slot& slot);
    void evictIfFull();
    // Writes the pages (ascending) with one call per run of consecutive pages.
    void writePages(const std::vector<PageRef>& pages);
    void remember(std::uint32_t page, Slot& slot);
    void forget();
    [[noreturn]] void fail(const std::string& what, int err) const;
    void waitForWrites();
    void checkStillThere() const;
    void growFor(std::uint32_t pages);  // reserve() without the check for failed writes
    void growByWriting(std::uint64_t end);

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint32_t pageCount_ = 0;
    std::uint32_t committedPageCount_ = 0;  // pages that existed at the last commit
    std::size_t heldBack_ = 0;              // changed pages that existed at the last commit
    std::uint32_t diskPageCount_ = 0;       // pages the file physically holds
    std::uint64_t reservedBytes_ = 0;
    std::uint64_t inode_ = 0;
    std::unordered_map<std::uint32_t, Slot> slots_;
    std::list<std::uint32_t> lru_;  // most recent first
    // The page asked for last (the common case: the same data page row
    // after row), found without a look-up.
    static constexpr std::uint32_t kNoPage = 0xFFFFFFFF;
    std::uint32_t lastPage_ = kNoPage;
    Slot* lastSlot_ = nullptr;
    std::vector<std::unique_ptr<std::uint8_t[]>> spare_;  // buffers of evicted pages, for reuse
    std::unique_ptr<PageWriter> writer_;                  // writes evicted appended pages
    std::string abandoned_;                               // why the changes since the last commit were given up
};

}  // namespace tolvane::jet::write
