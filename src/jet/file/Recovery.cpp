/*
 * Makes every open of a database roll back a hot journal before anything is read, and gives
 * readers a handle that reads under the commit lock. recoverHotJournal returns early when no
 * journal exists. Otherwise it takes the writer lock exclusively (or relies on the caller's
 * `locked` file), then the commit lock exclusively, and only then passes the file to
 * RollbackJournal::recover. ReaderFile::open runs that recovery first and opens its read-only
 * handle only when the result is ok; read and size each take the commit lock shared for that one
 * call.
 */
#include "jet/file/Recovery.h"

#include "jet/file/FileLock.h"

#include <cerrno>

namespace tolvane::jet::file {

using Found = RecoveryResult::Found;

RecoveryResult recoverHotJournal(Env& env, const std::filesystem::path& database, std::uint32_t pageSize,
                                 File* locked) {
    if (!env.exists(journalPathFor(database))) return {};
    std::unique_ptr<File> own;
    HeldLock writer;
    File* db = locked;
    if (!db) {
        if (const int rc = env.open(database, OpenMode::ReadWrite, own)) {
            if (rc == ENOENT || rc == EISDIR || rc == ENODEV) return {Found::Failed, rc};
            // No write access: fine as long as the journal is a live writer's.
            std::unique_ptr<File> readOnly;
            // Without write access, a shared probe of the writer byte that fails with EAGAIN shows
            // another process holds it exclusively, so the journal is a live writer's; otherwise
            // NeedsWrite carries the first open's error.
            if (env.open(database, OpenMode::Read, readOnly) == 0 &&
                readOnly->lock(kWriterLockByte, 1, LockKind::Shared) == EAGAIN)
                return {Found::LiveWriter, 0};
            return {Found::NeedsWrite, rc};
        }
        const int rc = own->lock(kWriterLockByte, 1, LockKind::Exclusive);
        if (rc == EAGAIN) return {Found::LiveWriter, 0};
        if (rc != 0) return {Found::Failed, rc};
        writer = HeldLock(*own, kWriterLockByte);
        db = own.get();
    }
    int rc = 0;
    HeldLock commit = takeLock(env, *db, kCommitLockByte, LockKind::Exclusive, kCommitWaitMilliseconds, rc);
    if (rc != 0) return {Found::Failed, rc};
    return RollbackJournal::recover(env, database, *db, pageSize);
}

int ReaderFile::open(Env& env, const std::filesystem::path& database, std::uint32_t pageSize, RecoveryResult& found) {
    found = recoverHotJournal(env, database, pageSize);
    // Outcomes that are not ok but carry no error (Damaged, OtherFile, Mismatch) become EIO.
    if (!found.ok()) return found.error ? found.error : EIO;
    env_ = &env;
    return env.open(database, OpenMode::Read, handle_);
}

int ReaderFile::read(std::uint64_t at, const MutableBuffer* parts, std::size_t count, std::size_t& got) {
    int rc = 0;
    HeldLock commit = takeLock(*env_, *handle_, kCommitLockByte, LockKind::Shared, kCommitWaitMilliseconds, rc);
    if (rc != 0) return rc;
    return handle_->read(at, parts, count, got);
}

int ReaderFile::size(std::uint64_t& bytes) {
    int rc = 0;
    HeldLock commit = takeLock(*env_, *handle_, kCommitLockByte, LockKind::Shared, kCommitWaitMilliseconds, rc);
    if (rc != 0) return rc;
    return handle_->size(bytes);
}

}  // namespace tolvane::jet::file
