#pragma once
// Pager: the one way the engine touches the file. Fixed 4096-byte pages read
// through a bounded cache; changes are made in cached copies and written back
// by flush().
//
// Invariants
//  * pageCount() = whole pages in the file when opened + pages appended since.
//    A partial page at the end of the file is not a page; asking for any page
//    >= pageCount() throws an Error naming the page number.
//  * The cache holds at most `capacity` pages (at least 16). Memory stays
//    bounded however many pages are read or appended.
//  * A pointer from page(), writablePage() or appendPage() stays valid until
//    `capacity - 1` other distinct pages have been touched (least recently
//    used eviction), or until the Pager goes. Callers that walk chains of
//    unknown length copy what they need first. Read-ahead (below) touches
//    up to readAheadPages() pages per page asked for.
//  * Read-only pagers read ahead: a miss on the page after the last one read
//    from the file loads the following uncached pages with it, in one
//    system call, up to readAheadPages() (a scan reads pages in order). A
//    read-ahead that comes up short loads only the page asked for.
//  * A page is dirty from writablePage()/appendPage() until it is written.
//    When eviction meets a dirty page, every dirty page is written first, in
//    ascending page order (so appended pages reach the file contiguously).
//    flush() does the same for all dirty pages; sync() also fsyncs.
//  * A read-only Pager refuses writablePage() and appendPage().
//  * Failed reads and writes throw Error with the path and strerror().
// The destructor writes remaining dirty pages but cannot report a failure:
// writers call flush() before letting the Pager go.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/jet/Format.h"
#include "platform/jet/file/Recovery.h"

namespace tolvane::jet {

enum class OpenMode { ReadOnly, ReadWrite };

class Pager {
public:
    static constexpr std::size_t kDefaultCapacity = 1024;  // pages (4 MiB)

    Pager(const std::string& path, OpenMode mode, std::size_t capacity = kDefaultCapacity);
    ~Pager();
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    const std::string& path() const { return path_; }
    OpenMode mode() const { return mode_; }
    uint32_t pageCount() const { return pageCount_; }

    // Page n for reading (kPageSize bytes).
    const uint8_t* page(uint32_t n);
    // Page n for changing: marks it dirty.
    uint8_t* writablePage(uint32_t n);
    // A new zeroed page after the last one; it is dirty.
    struct NewPage {
        uint32_t number;
        uint8_t* bytes;
    };
    NewPage appendPage();

    // Writes every dirty page, in page order.
    void flush();
    // flush() and then fsync().
    void sync();

    // Counters for tests and benchmarks.
    std::size_t cachedPages() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }
    std::size_t readAheadPages() const { return readAhead_; }

private:
    struct Entry {
        uint32_t number;
        bool dirty = false;
        std::unique_ptr<uint8_t[]> bytes;
    };
    using Lru = std::list<Entry>;  // front = most recently used

    Entry& fetch(uint32_t n);
    Entry& insert(uint32_t n);  // makes room, then adds an uninitialised entry at the front
    void forget(uint32_t n);    // drops the cached copy of a clean page
    void readPage(Entry& e);
    bool readRun(uint32_t n);   // page n and the uncached pages after it, in one read
    void makeRoom();
    void writeDirty();
    void writePage(const Entry& e);
    [[noreturn]] void fail(const std::string& what, int err) const;

    std::string path_;
    file::ReaderLock readerLock_;  // held while the file is open (see file/FileLock.h)
    OpenMode mode_;
    std::size_t capacity_;
    std::size_t readAhead_;
    uint32_t nextSequential_ = 0xFFFFFFFFu;  // the page after the last one read from the file
    int fd_ = -1;
    uint32_t pageCount_ = 0;
    Lru lru_;
    std::unordered_map<uint32_t, Lru::iterator> entries_;
    std::vector<std::unique_ptr<uint8_t[]>> spare_;  // buffers of evicted pages, for reuse
    std::size_t dirtyCount_ = 0;
};

}  // namespace tolvane::jet
