#pragma once
// What every open of a database does first, reader or writer: roll back a
// journal that a writer left behind when it died part-way through a
// transaction (RollbackJournal.h), so that nobody reads a half-written
// commit or pages that nothing refers to.
//
// A journal is hot only when no writer holds the writer lock: a live
// writer's journal belongs to its transaction under way. Rolling back takes
// the writer lock (unless the caller already holds it on `locked`) and the
// commit lock exclusively, so it never races a writer or a reader.
#include "jet/file/File.h"
#include "jet/file/FileLock.h"

namespace tolvane::jet::file {

// Returns 0 (nothing to do, or rolled back), EACCES when a hot journal
// needs write access that the caller does not have, or the error that
// stopped the rollback (the journal then stays for the next open).
// `locked`: the database open for writing with the writer lock held, or
// null.
int recoverHotJournal(Env& env, const std::filesystem::path& database, std::uint32_t pageSize, File* locked = nullptr);

// What a reader holds while it has a database open: the commit lock,
// shared, on a handle of its own, so that no commit overwrites pages under
// it and it never reads a half-written commit.
struct ReaderLock {
    std::unique_ptr<File> handle;
    HeldLock commit;  // declared after `handle`: released before it closes
};
// Rolls back a hot journal, then takes the reader's lock (waiting for a
// commit under way). Returns 0 or the error.
int lockForReading(Env& env, const std::filesystem::path& database, std::uint32_t pageSize, ReaderLock& out);

}  // namespace tolvane::jet::file
