#include "jet/file/Recovery.h"

#include "jet/file/FileLock.h"
#include "jet/file/RollbackJournal.h"

#include <cerrno>

namespace tolvane::jet::file {

int recoverHotJournal(Env& env, const std::filesystem::path& database, std::uint32_t pageSize, File* locked) {
    const auto journal = RollbackJournal::pathFor(database);
    if (!env.exists(journal)) return 0;
    std::unique_ptr<File> own;
    HeldLock writer;
    File* db = locked;
    if (!db) {
        if (const int rc = env.open(database, OpenMode::ReadWrite, own)) {
            if (rc == ENOENT) return rc;
            // No write access: fine as long as the journal is a live writer's.
            std::unique_ptr<File> readOnly;
            if (env.open(database, OpenMode::Read, readOnly) == 0 &&
                readOnly->lock(kWriterLockByte, 1, LockKind::Shared) == EAGAIN)
                return 0;
            return EACCES;
        }
        const int rc = own->lock(kWriterLockByte, 1, LockKind::Exclusive);
        if (rc == EAGAIN) return 0;  // a live writer's journal
        if (rc != 0) return rc;
        writer = HeldLock(*own, kWriterLockByte);
        db = own.get();
    }
    int rc = 0;
    HeldLock commit = takeLock(env, *db, kCommitLockByte, LockKind::Exclusive, kCommitWaitMilliseconds, rc);
    if (rc != 0) return rc;
    bool rolledBack = false;
    return RollbackJournal::recover(env, database, *db, pageSize, rolledBack);
}

int lockForReading(Env& env, const std::filesystem::path& database, std::uint32_t pageSize, ReaderLock& out) {
    if (const int rc = recoverHotJournal(env, database, pageSize)) return rc;
    if (const int rc = env.open(database, OpenMode::Read, out.handle)) return rc;
    int rc = 0;
    out.commit = takeLock(env, *out.handle, kCommitLockByte, LockKind::Shared, kCommitWaitMilliseconds, rc);
    return rc;
}

}  // namespace tolvane::jet::file
