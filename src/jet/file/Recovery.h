#pragma once
// What every open of a database does first, reader or writer: roll back a
// journal that a writer left behind when it died part-way through a
// transaction (RollbackJournal.h), so that nobody reads a half-written
// commit or pages that nothing refers to.
//
// A journal is hot only when no writer holds the writer lock of the file it
// names: a live writer's journal belongs to its transaction under way, and
// nobody else touches it. Rolling back takes the writer lock (unless the
// caller already holds it on `locked`) and the commit lock exclusively, so
// it never races a writer or a reader; it uses the journal only on the file
// the journal was written for (RollbackJournal.h), and otherwise changes
// nothing and says what it found.
#include "jet/Error.h"
#include "jet/file/File.h"
#include "jet/file/FileLock.h"
#include "jet/file/RollbackJournal.h"

namespace tolvane::jet::file {

// What an open raises when recovery found a journal it cannot use, or one
// it may not roll back: the file is fine to read only once that is dealt
// with, so callers that would otherwise call the file unreadable say this.
class JournalError : public Error {
public:
    using Error::Error;
};

// `locked`: the database open for writing with the writer lock held, or
// null. A file that does not exist gives Failed with ENOENT.
RecoveryResult recoverHotJournal(Env& env, const std::filesystem::path& database, std::uint32_t pageSize,
                                 File* locked = nullptr);

// A reader's handle on a database. It holds no lock between reads: each
// read takes the commit lock shared for that one read, so that it never
// sees a half-written commit, and a reader that stalls (its output not
// read, say) never holds a commit up.
class ReaderFile {
public:
    // Rolls back a hot journal, then opens the file for reading. Returns 0,
    // or the error; `found` tells what recovery found (an error of its own
    // when !found.ok()).
    int open(Env& env, const std::filesystem::path& database, std::uint32_t pageSize, RecoveryResult& found);
    // As File::read, under the shared commit lock; EAGAIN when a commit
    // held the file for longer than kCommitWaitMilliseconds.
    int read(std::uint64_t at, const MutableBuffer* parts, std::size_t count, std::size_t& got);
    int read(std::uint64_t at, void* into, std::size_t length, std::size_t& got) {
        const MutableBuffer part{into, length};
        return read(at, &part, 1, got);
    }
    int size(std::uint64_t& bytes);

private:
    Env* env_ = nullptr;
    std::unique_ptr<File> handle_;
};

}  // namespace tolvane::jet::file
