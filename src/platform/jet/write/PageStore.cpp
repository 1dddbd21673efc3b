#include "platform/jet/write/PageStore.h"

#include "platform/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tolvane::jet::write {

namespace {
constexpr std::uint32_t kReserveChunk = 2048;  // pages reserved at a time (8 MiB)
}

PageStore::PageStore(const std::filesystem::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) fail("Cannot open file", errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        fail("Cannot open file", err);
    }
    if (st.st_size % static_cast<off_t>(kPageSize) != 0 || st.st_size < static_cast<off_t>(3 * kPageSize)) {
        ::close(fd_);
        fd_ = -1;
        throw Error("\"" + path.string() + "\" is not a Jet 4 database (its size is not a whole number of pages)");
    }
    inode_ = st.st_ino;
    pageCount_ = committedPageCount_ = diskPageCount_ = static_cast<std::uint32_t>(st.st_size / static_cast<off_t>(kPageSize));
    reservedBytes_ = static_cast<std::uint64_t>(st.st_size);
    writer_ = std::make_unique<PageWriter>(fd_);
}

PageStore::~PageStore() {
    writer_.reset();
    if (fd_ >= 0) ::close(fd_);  // without commit: an unclosed store keeps the last committed state
}

void PageStore::failIfAWriteFailed() const {
    if (!abandoned_.empty())
        throw Error("The database \"" + path_.string() + "\" was left as it was after an error (" + abandoned_ + ")");
    if (const int err = writer_ ? writer_->check() : 0) fail("Cannot write to file", err);
}

void PageStore::abandon(const std::string& why) {
    if (abandoned_.empty()) abandoned_ = why.empty() ? "unknown error" : why;
}

void PageStore::waitForWrites() {
    if (const int err = writer_ ? writer_->drain() : 0) fail("Cannot write to file", err);
}

void PageStore::fail(const std::string& what, int err) const {
    throw Error(what + " \"" + path_.string() + "\". " + std::strerror(err));
}

PageStore::Slot& PageStore::load(std::uint32_t page, bool fromDisk) {
    if (fd_ < 0) throw Error("The database \"" + path_.string() + "\" is closed");
    if (page >= pageCount_) throw Error("Page " + std::to_string(page) + " lies beyond the end of the database");
    // The page asked for last is already first in the LRU order.
    if (page == lastPage_) return *lastSlot_;
    auto it = slots_.find(page);
    if (it != slots_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        remember(page, it->second);
        return it->second;
    }
    evictIfFull();
    if (fromDisk && page >= committedPageCount_ && page < diskPageCount_) {
        // An appended page that left the cache is read back only once the
        // writer has it on disk, and not at all if a write failed (it may
        // be that page).
        if (writer_->holds(page)) waitForWrites();
        failIfAWriteFailed();
    }
    Slot slot;
    if (spare_.empty()) writer_->takeSpares(spare_);
    if (!spare_.empty()) {
        slot.data = std::move(spare_.back());
        spare_.pop_back();
    } else {
        slot.data = std::make_unique_for_overwrite<std::uint8_t[]>(kPageSize);
    }
    if (!fromDisk) {
        // The caller replaces every byte.
    } else if (page < diskPageCount_) {
        const off_t at = static_cast<off_t>(page) * static_cast<off_t>(kPageSize);
        std::size_t done = 0;
        while (done < kPageSize) {
            const ssize_t n = ::pread(fd_, slot.data.get() + done, kPageSize - done, at + static_cast<off_t>(done));
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("Cannot read file", errno);
            }
            if (n == 0) {
                std::memset(slot.data.get() + done, 0, kPageSize - done);  // appended page written early, then cut
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    } else {
        std::memset(slot.data.get(), 0, kPageSize);
    }
    lru_.push_front(page);
    slot.lru = lru_.begin();
    Slot& held = slots_.emplace(page, std::move(slot)).first->second;
    remember(page, held);
    return held;
}

void PageStore::remember(std::uint32_t page, Slot& slot) {
    lastPage_ = page;
    lastSlot_ = &slot;
}

void PageStore::forget() {
    lastPage_ = kNoPage;
    lastSlot_ = nullptr;
}

void PageStore::evictIfFull() {
    if (slots_.size() < kCapacity + kEvictBatch) return;
    // Oldest first, a batch at a time, so that the changed pages among them
    // go out in a few large writes; changed pages that existed at the last
    // commit stay until the next commit. The changed pages that go are
    // therefore appended ones: the writer takes them over with their
    // buffers, and until it has written them it holds them (load() waits).
    std::vector<std::uint32_t> victims;
    std::vector<PageWriter::Page> dirty;
    for (auto it = lru_.rbegin(); it != lru_.rend() && slots_.size() - victims.size() > kCapacity; ++it) {
        const Slot& s = slots_.at(*it);
        if (s.dirty && *it < committedPageCount_) continue;
        victims.push_back(*it);
    }
    forget();
    for (std::uint32_t victim : victims) {
        auto found = slots_.find(victim);
        lru_.erase(found->second.lru);
        if (found->second.dirty) dirty.push_back({victim, std::move(found->second.data)});
        else spare_.push_back(std::move(found->second.data));  // cache, spares and writer never outgrow the cache's peak by much
        slots_.erase(found);
    }
    if (dirty.empty()) return;
    std::sort(dirty.begin(), dirty.end(), [](const PageWriter::Page& a, const PageWriter::Page& b) { return a.number < b.number; });
    diskPageCount_ = std::max(diskPageCount_, dirty.back().number + 1);
    writer_->submit(std::move(dirty));
}

const std::uint8_t* PageStore::read(std::uint32_t page) { return load(page).data.get(); }

std::uint8_t* PageStore::write(std::uint32_t page) { return markChanged(page, load(page)); }

std::uint8_t* PageStore::overwrite(std::uint32_t page) { return markChanged(page, load(page, false)); }

std::uint8_t* PageStore::markChanged(std::uint32_t page, Slot& s) {
    if (!s.dirty && page < committedPageCount_) ++heldBack_;
    s.dirty = true;
    return s.data.get();
}

void PageStore::reserve(std::uint32_t pages) {
    // Operations reserve before they change anything: the place to learn of
    // a write that failed on the writer's thread.
    failIfAWriteFailed();
    growFor(pages);
}

void PageStore::growFor(std::uint32_t pages) {
    const std::uint64_t needed = (static_cast<std::uint64_t>(pageCount_) + pages) * kPageSize;
    if (needed <= reservedBytes_) return;
    if (needed > (std::uint64_t{2} << 30)) throw Error("The database \"" + path_.string() + "\" would exceed 2 GB");
    // The file grows by whole chunks ahead of need (commit() cuts it back),
    // so that a full disk or a file-size limit shows here, before anything
    // changed, and never while pages are being written.
    const std::uint64_t target = std::max<std::uint64_t>(needed, reservedBytes_ + kReserveChunk * kPageSize);
    for (const std::uint64_t end : {target, needed}) {
        const int rc = ::fallocate(fd_, 0, static_cast<off_t>(reservedBytes_), static_cast<off_t>(end - reservedBytes_));
        if (rc == 0) {
            reservedBytes_ = end;
            return;
        }
        if (errno == EOPNOTSUPP) {  // no preallocation on this file system: grow it by writing zeros
            growByWriting(end);
            return;
        }
        if (end == needed) fail("Cannot write to file", errno);
    }
}

void PageStore::growByWriting(std::uint64_t end) {
    // From the end of what the disk holds or will hold: the pages handed to
    // the writer all lie below diskPageCount_.
    static const std::uint8_t zeros[kPageSize] = {};
    for (std::uint64_t at = std::max<std::uint64_t>(reservedBytes_, diskPageCount_ * std::uint64_t{kPageSize}); at < end;
         at += kPageSize) {
        const ssize_t n = ::pwrite(fd_, zeros, kPageSize, static_cast<off_t>(at));
        if (n != static_cast<ssize_t>(kPageSize)) fail("Cannot write to file", n < 0 ? errno : ENOSPC);
    }
    reservedBytes_ = end;
}

std::uint32_t PageStore::append() {
    growFor(1);  // space only: part-way through an operation, a failed background write waits for the commit
    const std::uint32_t page = pageCount_++;
    Slot& s = load(page);  // beyond what the disk holds: starts zero-filled
    s.dirty = true;
    return page;
}

void PageStore::writePages(const std::vector<PageRef>& pages) {
    if (pages.empty()) return;
    if (const int err = writePageRuns(fd_, pages.data(), pages.size())) fail("Cannot write to file", err);
    diskPageCount_ = std::max(diskPageCount_, pages.back().number + 1);
}

void PageStore::checkStillThere() const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) fail("Cannot write to file", errno);
    if (static_cast<std::uint64_t>(st.st_ino) != inode_) fail("Cannot write to file", ENOENT);
}

void PageStore::commit() {
    if (fd_ < 0) return;
    failIfAWriteFailed();
    waitForWrites();
    checkStillThere();
    std::vector<std::uint32_t> dirty;
    for (auto& [page, slot] : slots_)
        if (slot.dirty) dirty.push_back(page);
    std::sort(dirty.begin(), dirty.end());
    // Appended pages first: until the pages that existed before are
    // rewritten, nothing refers to them, so a failure here leaves the last
    // committed database as it was.
    auto firstOld = std::partition(dirty.begin(), dirty.end(), [&](std::uint32_t p) { return p >= committedPageCount_; });
    const auto writeAll = [&](auto from, auto to) {
        std::sort(from, to);
        std::vector<PageRef> pages;
        for (auto it = from; it != to; ++it) pages.push_back({*it, slots_.at(*it).data.get()});
        writePages(pages);
        for (auto it = from; it != to; ++it) slots_.at(*it).dirty = false;
    };
    writeAll(dirty.begin(), firstOld);
    if (::fdatasync(fd_) != 0) fail("Cannot write to file", errno);
    writeAll(firstOld, dirty.end());
    // The reserve beyond the last page goes: the file is exactly its pages.
    const off_t size = static_cast<off_t>(pageCount_) * static_cast<off_t>(kPageSize);
    if (reservedBytes_ != static_cast<std::uint64_t>(size) && ::ftruncate(fd_, size) != 0) fail("Cannot write to file", errno);
    reservedBytes_ = static_cast<std::uint64_t>(size);
    diskPageCount_ = pageCount_;
    if (::fdatasync(fd_) != 0) fail("Cannot write to file", errno);
    committedPageCount_ = pageCount_;
    heldBack_ = 0;
}

bool PageStore::wantsCommit() const { return heldBack_ > kCapacity / 2; }

void PageStore::close() {
    if (fd_ < 0) return;
    if (abandoned_.empty()) {
        commit();
    } else {
        // Nothing since the last commit is kept; the pages appended since
        // then, and the reserve, go (nothing refers to them).
        writer_.reset();
        if (::ftruncate(fd_, static_cast<off_t>(committedPageCount_) * static_cast<off_t>(kPageSize)) != 0) {
            // The file keeps a harmless tail; the database in it is the last committed one.
        }
    }
    writer_.reset();
    ::close(fd_);
    fd_ = -1;
    forget();
    slots_.clear();
    lru_.clear();
    spare_.clear();
}

}  // namespace tolvane::jet::write
