#pragma once
// Pager: the reader's one way to the file. Fixed 4096-byte pages read
// through a bounded cache: the read policy over the page-cache core
// (cache/PageCache.h), whose page table, LRU order, buffer pool and
// last-page fast path it uses. The reader never writes: changes go through
// the writer's page store (write/PageStore.h, the write policy over the same
// core), whose commit order this cache knows nothing of.
//
// Invariants
//  * pageCount() = whole pages in the file when opened. A partial page at
//    the end of the file is not a page; asking for any page >= pageCount()
//    throws an Error naming the page number.
//  * The cache holds at most `capacity` pages (at least 16), none pinned,
//    evicting the least recently used one before each page it loads.
//    Memory stays bounded however many pages are read.
//  * A pointer from page() stays valid until `capacity - 1` other distinct
//    pages have been touched (least recently used eviction), or until the
//    Pager goes. Callers that walk chains of unknown length copy what they
//    need first. Read-ahead (below) touches up to readAheadPages() pages per
//    page asked for.
//  * A miss on the page after the last one read from the file loads the
//    following uncached pages with it, in one system call, up to
//    readAheadPages() (a scan reads pages in order). A read-ahead that comes
//    up short loads only the page asked for.
//  * Failed reads throw Error with the path and the system's reason.
//  * All reads go through a file::Env (the system's files unless a test
//    passes another), each under the shared commit lock for its own length
//    (file/Recovery.h): a commit waits for one read at most.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "jet/cache/PageCache.h"
#include "jet/cache/PageSource.h"
#include "jet/format/Format.h"
#include "jet/file/Recovery.h"

namespace tolvane::jet {

// How a Database is opened: the reader only reads.
enum class OpenMode { ReadOnly };

class Pager final : public PageSource {
public:
    static constexpr std::size_t kDefaultCapacity = 1024;  // pages (4 MiB)

    Pager(const std::filesystem::path& path, OpenMode mode, std::size_t capacity = kDefaultCapacity,
          file::Env& env = file::Env::system());
    ~Pager();
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path as messages show it (file/PathText.h).
    const std::string& name() const { return name_; }
    OpenMode mode() const { return mode_; }
    uint32_t pageCount() const override { return pageCount_; }

    // Page n for reading (kPageSize bytes).
    const uint8_t* page(uint32_t n) override {
        // Scans ask for the same page row after row: the cache's fast path.
        if (PageCache::Entry* e = cache_.find(n)) return e->bytes.get();
        return load(n).bytes.get();
    }
    // Counters for tests and benchmarks.
    std::size_t cachedPages() const { return cache_.size(); }
    std::size_t capacity() const { return capacity_; }
    std::size_t readAheadPages() const { return readAhead_; }
    const PageCache::Stats& stats() const { return cache_.stats(); }

private:
    using Entry = PageCache::Entry;

    Entry& load(uint32_t n);    // a miss: page n read from the file, with read-ahead on a scan
    Entry& insert(uint32_t n);  // makes room, then adds an uninitialised entry at the front
    void readPage(Entry& e);
    Entry* readRun(uint32_t n);  // page n and the uncached pages after it, in one read
    [[noreturn]] void fail(const std::string& what, int err) const;

    std::filesystem::path path_;
    std::string name_;
    file::ReaderFile file_;  // each read under the commit lock (see file/FileLock.h)
    OpenMode mode_;
    std::size_t capacity_;
    std::size_t readAhead_;
    uint32_t nextSequential_ = 0xFFFFFFFFu;  // the page after the last one read from the file
    uint32_t pageCount_ = 0;
    PageCache cache_;
};

}  // namespace tolvane::jet
