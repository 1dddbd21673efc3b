#include "jet/cache/Pager.h"

#include <algorithm>
#include <cerrno>

#include "jet/file/PathText.h"

namespace tolvane::jet {

namespace {
// 128 KiB per read-ahead: few enough system calls that a scan's time goes to
// its rows; a quarter of the cache at most, so read-ahead never evicts the
// pages it just loaded.
constexpr std::size_t kMaxReadAhead = 32;
}  // namespace

Pager::Pager(const std::filesystem::path& path, OpenMode mode, std::size_t capacity, file::Env& env)
    : path_(path),
      name_(file::pathText(path)),
      mode_(mode),
      capacity_(std::max<std::size_t>(capacity, 16)),
      readAhead_(std::min(kMaxReadAhead, capacity_ / 4)),
      cache_(capacity_) {
    // First undo what a writer that died left half-done; each read then
    // keeps commits out for its own length only.
    file::RecoveryResult found;
    if (const int rc = file_.open(env, path, kPageSize, found)) {
        if (!found.ok()) throw file::JournalError(found.message(path));
        fail(rc == EISDIR || rc == ENODEV ? "cannot read" : "cannot open", rc);
    }
    uint64_t bytes = 0;
    if (const int rc = file_.size(bytes)) fail("cannot read the size of", rc);
    const uint64_t pages = bytes / kPageSize;
    if (pages > 0xFFFFFFu)  // row pointers hold 3-byte page numbers
        throw Error(name_ + " is too large for a Jet 4 database");
    pageCount_ = uint32_t(pages);
}

Pager::~Pager() = default;

void Pager::fail(const std::string& what, int err) const {
    if (err == EAGAIN) throw Error("The file \"" + name_ + "\" is in use by another program");
    throw Error(what + " " + name_ + ": " + file::Env::describe(err));
}

Pager::Entry& Pager::load(uint32_t n) {
    if (n >= pageCount_) {
        throw Error("page " + std::to_string(n) + " is past the end of " + name_ + " (" +
                    std::to_string(pageCount_) + " pages)");
    }
    if (readAhead_ > 1 && n == nextSequential_)
        if (Entry* e = readRun(n)) return *e;
    Entry& e = insert(n);
    readPage(e);
    nextSequential_ = n + 1;
    return e;
}

void Pager::readPage(Entry& e) {
    std::size_t got = 0;
    int err = file_.read(uint64_t(e.number) * kPageSize, e.bytes.get(), kPageSize, got);
    if (err == 0 && got < kPageSize) err = EIO;  // the file ended inside the page
    if (err != 0) {
        const uint32_t n = e.number;
        cache_.drop(n);
        fail("cannot read page " + std::to_string(n) + " of", err);
    }
}

Pager::Entry* Pager::readRun(uint32_t n) {
    std::size_t count = 1;
    while (count < readAhead_ && n + count < pageCount_ && !cache_.contains(n + uint32_t(count))) ++count;
    if (count == 1) return nullptr;
    // Inserted last to first so that page n, inserted last, is the cache's
    // last page, found by page() without a look-up; none of these is evicted
    // by the others, as count is at most a quarter of the cache.
    file::MutableBuffer parts[kMaxReadAhead];
    Entry* first = nullptr;
    for (std::size_t i = count; i-- > 0;) {
        first = &insert(n + uint32_t(i));
        parts[i] = file::MutableBuffer{first->bytes.get(), kPageSize};
    }
    std::size_t got = 0;
    const int err = file_.read(uint64_t(n) * kPageSize, parts, count, got);
    if (err == 0 && got == count * kPageSize) {
        nextSequential_ = n + uint32_t(count);
        return first;
    }
    // Short or failed (the file shrank, an I/O error): drop the run and let
    // the single-page read load page n or report why it cannot.
    for (std::size_t i = 0; i < count; ++i) cache_.drop(n + uint32_t(i));
    return nullptr;
}

Pager::Entry& Pager::insert(uint32_t n) {
    // Evicted pages' buffers become the cache's spares: a scan replaces
    // pages without allocating.
    cache_.evictOldest(capacity_ - 1, [](Entry&) {});
    return cache_.insert(n);
}

}  // namespace tolvane::jet
