#include "jet/write/PageStore.h"

#include "jet/Error.h"
#include "jet/file/PathText.h"
#include "jet/file/Recovery.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tolvane::jet::write {

namespace {
constexpr std::uint32_t kReserveChunk = 2048;  // pages reserved at a time (8 MiB)
}

PageStore::PageStore(const std::filesystem::path& path, file::Env& env) : path_(path), env_(env) {
    // A failure on the way releases what was taken (the members go).
    for (int attempt = 0;; ++attempt) {
        if (const int rc = env_.open(path, file::OpenMode::ReadWrite, file_)) fail("Cannot open file", rc);
        int rc = 0;
        writerLock_ = file::takeLock(env_, *file_, file::kWriterLockByte, file::LockKind::Exclusive,
                                     file::kWriterWaitMilliseconds, rc);
        if (rc == EAGAIN) inUse();
        if (rc != 0) fail("Cannot lock file", rc);
        // The file may have been replaced while we waited (a create over it
        // renames the new one into place before it lets go of the old one):
        // writing to the old one would lose every row, and its journal
        // would lie beside the new one. So the lock must be on the file the
        // path names now.
        file::FileId locked, named;
        if ((rc = file_->id(locked)) != 0) fail("Cannot open file", rc);
        if (env_.id(path, named) == 0 && named == locked) break;
        writerLock_.release();
        file_.reset();
        if (attempt == 3) inUse();
    }
    openLocked();
}

PageStore::PageStore(const std::filesystem::path& path, std::unique_ptr<file::File> file, file::HeldLock writerLock,
                     file::Env& env)
    : path_(path), env_(env), file_(std::move(file)), writerLock_(std::move(writerLock)) {
    openLocked();
}

void PageStore::openLocked() {
    const file::RecoveryResult found = file::recoverHotJournal(env_, path_, kPageSize, file_.get());
    if (!found.ok()) throw file::JournalError(found.message(path_));
    std::uint64_t size = 0;
    int rc = 0;
    if ((rc = file_->size(size)) != 0 || (rc = file_->id(id_)) != 0) fail("Cannot open file", rc);
    if (size % kPageSize != 0 || size < 3 * kPageSize)
        throw Error("\"" + file::pathText(path_) + "\" is not a Jet 4 database (its size is not a whole number of pages)");
    pageCount_ = committedPageCount_ = diskPageCount_ = static_cast<std::uint32_t>(size / kPageSize);
    reservedBytes_ = size;
    journal_ = std::make_unique<file::RollbackJournal>(env_, path_, *file_, static_cast<std::uint32_t>(kPageSize));
    writer_ = std::make_unique<PageWriter>(*file_);
    state_ = State::Clean;
    assert(assertState());
}

bool PageStore::assertState() const {
    using J = file::RollbackJournal::State;
    [[maybe_unused]] const J journal = journal_ ? journal_->state() : J::None;
    switch (state_) {
        case State::Closed:
            assert(!file_ && !writerLock_.held() && !commitLock_.held() && !journal_);
            break;
        case State::Clean:
            assert(file_ && writerLock_.held() && !commitLock_.held());  // 3
            assert(journal == J::None);                                  // 2
            assert(cache_.pinned() == 0 && pageCount_ == committedPageCount_);  // 1, 5
            assert(reservedBytes_ == std::uint64_t{pageCount_} * kPageSize);   // 6
            break;
        case State::Changing:
            assert(file_ && writerLock_.held() && !commitLock_.held());         // 3
            assert(journal == J::None || journal == J::Open);                   // 2: nothing sealed between commits
            assert(journal == J::Open || reservedBytes_ == std::uint64_t{committedPageCount_} * kPageSize);  // 2: grown only under a journal
            break;
        case State::Committing:
            assert(file_ && writerLock_.held());                   // 3
            assert(journal != J::Sealed || commitLock_.held());    // 3: sealed only under the commit lock
            break;
        case State::Failed:
            // 4: failure_ names the error, or is empty when no memory was
            // left to keep it (raised as out of memory).
            break;
    }
    if (state_ != State::Closed) {
        assert(committedPageCount_ <= pageCount_ && committedPageCount_ <= diskPageCount_);  // 9
        assert(state_ == State::Failed || std::uint64_t{pageCount_} * kPageSize <= reservedBytes_);  // 6, 9
    }
    return true;
}

PageStore::~PageStore() {
    writer_.reset();
    // Without commit: what was done since the last commit goes.
    try {
        if (file_ && state_ != State::Failed) rollBack();
    } catch (...) {
        // The journal stays hot: the next open rolls the file back.
    }
}

void PageStore::failIfAWriteFailed() {
    if (state_ == State::Failed) raiseFailure();
    if (const int err = writer_ ? writer_->check() : 0) failedToWrite(err);
}

void PageStore::raiseFailure() const { throw Error(failure_.empty() ? std::string(kOutOfMemory) : failure_); }

void PageStore::abandon(const std::string& why) {
    if (state_ == State::Failed) return;
    std::string message;
    try {
        message = "The database \"" + file::pathText(path_) + "\" was left as it was after an error (" +
                  (why.empty() ? "unknown error" : why) + ")";
    } catch (...) {
        // No memory for the message: the error state says so.
    }
    enterErrorState(message);
}

void PageStore::abandon(std::exception_ptr cause) noexcept {
    if (state_ == State::Failed) return;
    const char* why = "unknown error";
    try {
        std::rethrow_exception(cause);
    } catch (const std::exception& e) {
        why = messageOf(e);
    } catch (...) {
    }
    try {
        abandon(std::string(why));
    } catch (...) {
        enterErrorState({});
    }
}

void PageStore::waitForWrites() {
    if (const int err = writer_ ? writer_->drain() : 0) failedToWrite(err);
}

void PageStore::failedToWrite(int err) {
    if (err == PageWriter::kThrew) {
        // The writer's thread failed otherwise (out of memory): its exception, here.
        const std::exception_ptr thrown = writer_->thrown();
        abandon(thrown);
        std::rethrow_exception(thrown);
    }
    try {
        fail("Cannot write to file", err);
    } catch (const Error& e) {
        enterErrorState(e.what());
        throw;
    }
}

void PageStore::fail(const std::string& what, int err) const {
    throw Error(what + " \"" + file::pathText(path_) + "\". " + file::Env::describe(err));
}

void PageStore::inUse() const { throw Error("The file \"" + file::pathText(path_) + "\" is in use by another program"); }

void PageStore::rollBack() {
    using State = file::RollbackJournal::State;
    if (!journal_ || journal_->state() == State::None) return;
    if (journal_->state() == State::Open) {
        journal_->rollback();  // only cuts the appended pages: readers read on
        return;
    }
    // Pages may be written back in place: readers wait meanwhile (the
    // failed commit may still hold the lock).
    int rc = 0;
    if (!commitLock_.held())
        commitLock_ = file::takeLock(env_, *file_, file::kCommitLockByte, file::LockKind::Exclusive,
                                     file::kCommitWaitMilliseconds, rc);
    if (rc == 0) journal_->rollback();  // should it fail, the journal stays hot for the next open
    commitLock_.release();
}

void PageStore::enterErrorState(std::string_view why) noexcept {
    if (state_ == State::Failed) return;
    // First of all, so that a failure below still leaves nothing to commit.
    state_ = State::Failed;
    try {
        failure_ = why;
    } catch (...) {
        failure_.clear();  // raised as out of memory
    }
    try {
        if (writer_) writer_->drain();
        rollBack();
    } catch (...) {
        // The journal stays hot: the next open rolls the file back.
    }
    assert(assertState());
}

PageStore::Entry& PageStore::load(std::uint32_t page, bool fromDisk) {
    if (!file_) throw Error("The database \"" + file::pathText(path_) + "\" is closed");
    if (state_ == State::Failed) raiseFailure();
    if (page >= pageCount_) throw Error("Page " + std::to_string(page) + " lies beyond the end of the database");
    // The page asked for last (the same data page row after row) costs one comparison.
    if (Entry* cached = cache_.find(page)) return *cached;
    evictIfFull();
    if (fromDisk && page >= committedPageCount_ && page < diskPageCount_) {
        // An appended page that left the cache is read back only once the
        // writer has it on disk, and not at all if a write failed (it may
        // be that page).
        if (writer_->holds(page)) waitForWrites();
        failIfAWriteFailed();
    }
    if (!cache_.hasSpare()) writer_->takeSpares(cache_.spares());
    Entry& e = cache_.insert(page);
    if (!fromDisk) {
        // The caller replaces every byte.
    } else if (page < diskPageCount_) {
        std::size_t got = 0;
        if (const int rc = file_->read(std::uint64_t{page} * kPageSize, e.bytes.get(), kPageSize, got)) {
            cache_.drop(page);
            fail("Cannot read file", rc);
        }
        if (got < kPageSize) std::memset(e.bytes.get() + got, 0, kPageSize - got);  // appended page written early, then cut
    } else {
        std::memset(e.bytes.get(), 0, kPageSize);
    }
    return e;
}

void PageStore::evictIfFull() {
    if (cache_.size() < kCapacity + kEvictBatch) return;
    // Changed pages leave the cache here: should they not reach the writer
    // (no memory for the hand-over), they are lost, so nothing may be
    // committed after a failure.
    abandonOnError([&] { evictOldest(); });
}

void PageStore::evictOldest() {
    // Oldest first, a batch at a time, so that the changed pages among them
    // go out in a few large writes; changed pages that existed at the last
    // commit are pinned and stay until the next commit. The changed pages
    // that go are therefore appended ones: the writer takes them over with
    // their buffers, and until it has written them it holds them (load()
    // waits). The clean ones' buffers become spares, so cache, spares and
    // writer never outgrow the cache's peak by much.
    std::vector<PageWriter::Page> dirty;
    cache_.evictOldest(kCapacity, [&](Entry& e) {
        if (e.changed) dirty.push_back({e.number, std::move(e.bytes)});
    });
    if (dirty.empty()) return;
    std::sort(dirty.begin(), dirty.end(), [](const PageWriter::Page& a, const PageWriter::Page& b) { return a.number < b.number; });
    diskPageCount_ = std::max(diskPageCount_, dirty.back().number + 1);
    writer_->submit(std::move(dirty));
}

const std::uint8_t* PageStore::read(std::uint32_t page) { return load(page).bytes.get(); }

std::uint8_t* PageStore::change(std::uint32_t page) { return markChanged(load(page)); }

std::uint8_t* PageStore::changeAll(std::uint32_t page) { return markChanged(load(page, false)); }

std::uint8_t* PageStore::markChanged(Entry& e) {
    if (!e.changed && e.number < committedPageCount_) cache_.pin(e);  // held back until the commit
    e.changed = true;
    state_ = State::Changing;
    return e.bytes.get();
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
    if (needed > (std::uint64_t{2} << 30)) throw Error("The database \"" + file::pathText(path_) + "\" would exceed 2 GB");
    beginTransaction();
    state_ = State::Changing;  // before the file grows: a crash from here on cuts it back
    // The file grows by whole chunks ahead of need (commit() cuts it back),
    // so that a full disk or a file-size limit shows here, before anything
    // changed, and never while pages are being written.
    const std::uint64_t target = std::max<std::uint64_t>(needed, reservedBytes_ + kReserveChunk * kPageSize);
    for (const std::uint64_t end : {target, needed}) {
        const int rc = file_->allocate(reservedBytes_, end - reservedBytes_);
        if (rc == 0) {
            reservedBytes_ = end;
            return;
        }
        if (rc == EOPNOTSUPP) {  // no preallocation on this file system: grow it by writing zeros
            growByWriting(end);
            return;
        }
        if (end == needed) fail("Cannot write to file", rc);
    }
}

void PageStore::growByWriting(std::uint64_t end) {
    // From the end of what the disk holds or will hold: the pages handed to
    // the writer all lie below diskPageCount_. One write of a run of zero
    // blocks: a whole chunk is a few system calls, not one per page.
    constexpr std::size_t kZeroBlock = 16 * kPageSize;
    static const std::uint8_t zeros[kZeroBlock] = {};
    const std::uint64_t from = std::max<std::uint64_t>(reservedBytes_, diskPageCount_ * std::uint64_t{kPageSize});
    std::vector<file::ConstBuffer> parts;
    for (std::uint64_t at = from; at < end; at += kZeroBlock)
        parts.push_back({zeros, static_cast<std::size_t>(std::min<std::uint64_t>(kZeroBlock, end - at))});
    if (const int rc = file_->write(from, parts.data(), parts.size())) fail("Cannot write to file", rc);
    reservedBytes_ = end;
}

std::uint32_t PageStore::append() {
    growFor(1);  // space only: part-way through an operation, a failed background write waits for the commit
    const std::uint32_t page = pageCount_++;
    state_ = State::Changing;
    load(page).changed = true;  // beyond what the disk holds: starts zero-filled; not pinned (evicted to the writer)
    return page;
}

void PageStore::writePages(const std::vector<PageRef>& pages) {
    if (pages.empty()) return;
    if (const int err = writePageRuns(*file_, pages.data(), pages.size())) fail("Cannot write to file", err);
    diskPageCount_ = std::max(diskPageCount_, pages.back().number + 1);
}

void PageStore::checkStillThere() const {
    file::FileId now;
    if (const int rc = env_.id(path_, now)) fail("Cannot write to file", rc);
    if (now != id_) fail("Cannot write to file", ENOENT);
}

void PageStore::beginTransaction() {
    using State = file::RollbackJournal::State;
    if (journal_->state() == State::Error) fail("Cannot write to file", EIO);  // a journal that could not be cleared
    if (journal_->state() != State::None) return;
    // Witnesses: pages a later writer would likely have changed, so that
    // the journal never matches a file restored over this one.
    std::vector<std::uint32_t> witnesses{0, committedPageCount_ - 1};
    witnesses.insert(witnesses.end(), lastOverwritten_.begin(), lastOverwritten_.end());
    if (const int rc = journal_->begin(std::uint64_t{committedPageCount_} * kPageSize, witnesses)) {
        journal_->rollback();  // nothing was changed yet: only the journal goes
        fail("Cannot write to file", rc);
    }
}

void PageStore::commit() {
    if (!file_) return;
    if (state_ == State::Failed) raiseFailure();
    assert(assertState());
    try {
        writeCommit();
    } catch (const Error& e) {
        enterErrorState(e.what());
        throw;
    } catch (...) {
        abandon(std::current_exception());
        throw;
    }
    commitLock_.release();
    state_ = State::Clean;
    assert(assertState());
}

void PageStore::writeCommit() {
    waitForWrites();
    checkStillThere();
    std::vector<Entry*> dirty;
    cache_.forEach([&](Entry& e) {
        if (e.changed) dirty.push_back(&e);
    });
    const std::uint64_t size = std::uint64_t{pageCount_} * kPageSize;
    if (dirty.empty() && journal_->state() == file::RollbackJournal::State::None && reservedBytes_ == size) return;
    beginTransaction();
    state_ = State::Committing;
    // Appended pages first (nothing refers to them yet), then, once the
    // journal holds the originals of the pages that existed, those in place.
    auto firstOld = std::partition(dirty.begin(), dirty.end(), [&](const Entry* e) { return e->number >= committedPageCount_; });
    const auto byNumber = [](const Entry* a, const Entry* b) { return a->number < b->number; };
    std::sort(dirty.begin(), firstOld, byNumber);
    std::sort(firstOld, dirty.end(), byNumber);
    const auto writeAll = [&](auto from, auto to) {
        std::vector<PageRef> pages;
        for (auto it = from; it != to; ++it) pages.push_back({(*it)->number, (*it)->bytes.get()});
        writePages(pages);
        for (auto it = from; it != to; ++it) {
            (*it)->changed = false;
            cache_.unpin(**it);
        }
    };
    writeAll(dirty.begin(), firstOld);
    // The commit lock before the journal is sealed: a commit that cannot
    // have it (a reader stuck in a read) gives up with only appended pages
    // to cut, and no journal stays behind.
    int rc = 0;
    commitLock_ =
        file::takeLock(env_, *file_, file::kCommitLockByte, file::LockKind::Exclusive, file::kCommitWaitMilliseconds, rc);
    if (rc == EAGAIN) inUse();
    if (rc != 0) fail("Cannot write to file", rc);
    std::vector<file::RollbackJournal::PageImage> old;
    lastOverwritten_.clear();
    for (auto it = firstOld; it != dirty.end(); ++it) {
        old.push_back({(*it)->number, (*it)->bytes.get()});
        if (lastOverwritten_.size() < file::RollbackJournal::kMaxWitnesses - 2) lastOverwritten_.push_back((*it)->number);
    }
    if (const int rc = journal_->protect(old)) fail("Cannot write to file", rc);
    writeAll(firstOld, dirty.end());
    // The reserve beyond the last page goes: the file is exactly its pages.
    if (reservedBytes_ != size && (rc = file_->truncate(size)) != 0) fail("Cannot write to file", rc);
    reservedBytes_ = size;
    diskPageCount_ = pageCount_;
    if ((rc = file_->sync()) != 0) fail("Cannot write to file", rc);
    rc = journal_->finish(size);
    if (journal_->state() == file::RollbackJournal::State::None) committedPageCount_ = pageCount_;
    // A folder that could not be synced after the journal's removal: the
    // commit is in the file but may not survive a power cut, so it is no
    // success.
    if (rc != 0) fail("Cannot write to file", rc);
}

void PageStore::renameTo(const std::filesystem::path& target, bool replace) {
    if (state_ == State::Failed) throw Error(failure_);
    assert(state_ == State::Clean);
    if (state_ != State::Clean) throw Error("The database \"" + file::pathText(path_) + "\" has changes not committed");
    if (const int rc = env_.rename(path_, target, replace)) fail("Cannot rename file", rc);
    path_ = target;
    journal_->renamed(target);
    if (const int rc = env_.syncDirectoryOf(target)) fail("Cannot write to file", rc);
    assert(assertState());
}

bool PageStore::wantsCommit() const { return cache_.pinned() > kCapacity / 2; }

void PageStore::close() {
    if (!file_) return;
    if (state_ == State::Failed) {
        // The error was raised when it happened; the file is rolled back.
        release();
        return;
    }
    commit();
    release();
}

void PageStore::release() {
    writer_.reset();
    journal_.reset();
    commitLock_.release();
    writerLock_.release();
    file_.reset();
    cache_.clear();
    state_ = State::Closed;
}

}  // namespace tolvane::jet::write
