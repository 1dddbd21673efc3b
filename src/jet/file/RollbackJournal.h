#pragma once
// The rollback journal that makes a commit atomic.
//
// A commit changes pages that existed at the last commit in place. Before
// the first of them is written, the original bytes of all of them go into
// a journal file beside the database ("<file>-journal"), together with the
// database's size at the last commit; the journal is synced and only then
// is the database touched. Once the database is written and synced, the
// journal is removed: that removal (made durable by syncing the folder) is
// the moment the commit happens. A crash anywhere before it leaves a "hot"
// journal, and whoever opens the database next through our engine rolls it
// back: the original pages are written back, the file is cut to its
// committed size (dropping pages appended since), and the journal goes.
//
// Protocol, one transaction (the work between two commits):
//
//   None --begin()--> Open --protect()--> Sealed --finish()--> None
//     |                 |                    |
//     +-----------------+--------------------+--- any failure --> Error
//                                            Error --rollback()--> None
//
//   None    No journal. The database file holds the last commit, and
//           nothing beyond it has been written.
//   Open    The journal holds its header (the committed size, no pages),
//           synced, as does the folder. The database may now grow: pages
//           appended beyond the committed size, which nothing refers to.
//           No page below the committed size has been written.
//   Sealed  The journal also holds the original bytes of every page the
//           commit will overwrite, each with its checksum, and is synced.
//           Now, and only now, the database's pages may be written in
//           place; the owner then syncs the database.
//   Error   A write, sync or removal failed. Nothing may be committed;
//           rollback() restores the last commit (and, if that fails too,
//           the journal stays hot for the next open).
//
// A journal whose header does not check out (a crash while it was first
// written) is discarded: the database was not touched. One whose header
// checks out but some record does not (a crash while protect() wrote, before
// its sync) only cuts the database to the committed size: no page had been
// written in place yet. Otherwise every record is written back.
//
// Layout (little-endian). Header, 512 bytes: "TlvnJrnl", format version
// (u32, 1), page size (u32), committed database size in bytes (u64), record
// count (u32), salt (u32, fresh for each journal), CRC-32 of the 32 bytes
// before it. Records follow: page number (u32), the page's bytes, CRC-32 of
// salt, page number and bytes.
//
// The caller serialises access: it holds the writer lock while it runs a
// transaction, and the commit lock exclusively from protect() to finish()
// and while it recovers (FileLock.h).
#include "jet/file/File.h"

#include <vector>

namespace tolvane::jet::file {

class RollbackJournal {
public:
    enum class State { None, Open, Sealed, Error };
    static constexpr std::size_t kHeaderSize = 512;

    static std::filesystem::path pathFor(const std::filesystem::path& database);

    // `database` is open for writing; pages are `pageSize` bytes.
    RollbackJournal(Env& env, std::filesystem::path database, File& db, std::uint32_t pageSize);
    ~RollbackJournal();
    RollbackJournal(const RollbackJournal&) = delete;
    RollbackJournal& operator=(const RollbackJournal&) = delete;

    State state() const { return state_; }
    std::uint64_t committedSize() const { return committedSize_; }

    // None -> Open: the database's committed size is `size`.
    int begin(std::uint64_t size);
    // Open -> Sealed: saves the pages (each below the committed size, in
    // any order, no repeats) as the database holds them now.
    int protect(const std::vector<std::uint32_t>& pages);
    // Sealed (or Open, for a commit that overwrote nothing) -> None, once
    // the database is synced. The new committed size is `size`.
    int finish(std::uint64_t size);
    // Any -> None: puts the database back to the last commit. Returns 0, or
    // the error that left it hot (state Error).
    int rollback();

    // Rolls back a hot journal left beside `database` by a writer that
    // died, if there is one; `db` is the database open for writing.
    // `rolledBack` tells whether the database changed. Returns 0 or the
    // error that stopped it (the journal then stays).
    static int recover(Env& env, const std::filesystem::path& database, File& db, std::uint32_t pageSize,
                       bool& rolledBack);

private:
    int fail(int error);
    int writeHeader(std::uint32_t records);
    static int removeJournal(Env& env, const std::filesystem::path& journal);

    Env& env_;
    std::filesystem::path database_;
    std::filesystem::path path_;
    File& db_;
    std::uint32_t pageSize_;
    State state_ = State::None;
    std::uint64_t committedSize_ = 0;
    std::uint32_t salt_ = 0;
    std::uint32_t records_ = 0;
    std::unique_ptr<File> journal_;
};

// CRC-32 (the polynomial of zlib and PNG), continued from `crc`.
std::uint32_t crc32(const void* data, std::size_t length, std::uint32_t crc = 0);

}  // namespace tolvane::jet::file
