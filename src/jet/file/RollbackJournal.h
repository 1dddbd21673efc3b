#pragma once
// The rollback journal that makes a commit atomic.
//
// A commit changes pages that existed at the last commit in place. Before
// the first of them is written, the original bytes of all of them go into
// a journal file beside the database (journalPathFor(): "<file>-journal"),
// together with the database's size at the last commit; the journal is
// synced and only then is the database touched. Once the database is
// written and synced, the journal is removed: that removal (made durable by
// syncing the folder) is the moment the commit happens. A crash anywhere
// before it leaves a "hot" journal, and whoever opens the database next
// through our engine rolls it back: the original pages are written back,
// the file is cut to its committed size (dropping pages appended since),
// and the journal goes.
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
//   Open    The journal holds its header (the committed size, the file's
//           identity, witnesses, no pages), synced, as does the folder. The
//           database may now grow: pages appended beyond the committed size,
//           which nothing refers to. No page below it has been written.
//   Sealed  The journal also holds the original bytes of every page the
//           commit will overwrite, each with a digest of its new bytes; the
//           records are synced before the header counts them, and the
//           header is synced again. Now, and only now, the database's pages
//           may be written in place; the owner then syncs the database.
//   Error   A write, sync or removal failed. Nothing may be committed;
//           rollback() restores the last commit (and, if that fails too,
//           the journal stays hot for the next open).
//
// A journal belongs to one file, and recovery uses it on that file only
// (recover()):
//  - the header names the database file's identity (device and inode, the
//    volume and file index on Windows): a journal copied beside another
//    file, or a file moved into place, never matches;
//  - it holds digests of witness pages, pages of the committed state that
//    a later write would likely change (page 0, the last page, the pages
//    the previous commit changed), and every record a digest of the page's
//    original and of its new bytes: the file's journaled pages must each
//    hold one or the other, and its witnesses their committed bytes, and
//    the file must be at least its committed size. A backup restored over
//    the file (same identity, other contents) does not match.
// A journal that does not match, or does not check out (header or a
// counted record damaged), is never used: file and journal stay as they
// are and recover() says what it found. Only a journal that holds nothing
// (empty or all zeros: a crash before its header was written, when the
// database had not been touched) is discarded. A journal whose header
// counts no records was never sealed: only the appended pages are cut.
//
// Layout (little-endian). Header, 512 bytes: "TlvnJrnl", format version
// (u32, 2), page size (u32), committed database size in bytes (u64), record
// count (u32), salt (u32, fresh for each journal), device (u64), inode
// (u64), witness count (u32), witnesses (page u32, digest u64) up to
// kMaxWitnesses, CRC-32 of the bytes before it at offset 508. Records
// follow: page number (u32), the page's original bytes, digest of its new
// bytes (u64), CRC-32 of salt, page number, bytes and that digest.
//
// The caller serialises access: it holds the writer lock while it runs a
// transaction, and the commit lock exclusively from protect() to finish()
// and while it recovers (FileLock.h).
#include "jet/file/File.h"

#include <string>
#include <vector>

namespace tolvane::jet::file {

// The journal's name beside `database`: "<name>-journal", or, where that
// would pass the system's limit of 255 units for a name, the name's first
// part, "~", a digest of the whole name and "-journal".
std::filesystem::path journalPathFor(const std::filesystem::path& database);

// What recovery found beside a database; `error` is set for Failed.
struct RecoveryResult {
    enum class Found {
        NoJournal,    // nothing to do
        LiveWriter,   // a writer under way owns the journal: not hot
        RolledBack,   // the last commit was restored, the journal removed
        Discarded,    // an empty journal was removed; the file was not touched
        NotAFile,     // the journal's name is a folder, FIFO or device
        Damaged,      // the journal does not check out
        OtherFile,    // the journal names another file
        Mismatch,     // the file is not in a state the journal was written over
        NeedsWrite,   // a hot journal, but the file cannot be opened for writing
        Failed,       // a system call failed (see error)
    };
    Found found = Found::NoJournal;
    int error = 0;
    // The database may now be used: no journal, a live writer's, or rolled back.
    bool ok() const {
        return found == Found::NoJournal || found == Found::LiveWriter || found == Found::RolledBack ||
               found == Found::Discarded;
    }
    // A sentence for the user naming `database` and what was found.
    std::string message(const std::filesystem::path& database) const;
};

// 64-bit digest of a page's bytes: tells pages apart, not proof against intent.
std::uint64_t pageDigest(const void* data, std::size_t length);

class RollbackJournal {
public:
    enum class State { None, Open, Sealed, Error };
    static constexpr std::size_t kHeaderSize = 512;
    static constexpr std::size_t kMaxWitnesses = 32;

    // A page the commit will overwrite, with its new bytes.
    struct PageImage {
        std::uint32_t page;
        const std::uint8_t* bytes;
    };

    // `database` is open for writing; pages are `pageSize` bytes.
    RollbackJournal(Env& env, std::filesystem::path database, File& db, std::uint32_t pageSize);
    ~RollbackJournal();
    RollbackJournal(const RollbackJournal&) = delete;
    RollbackJournal& operator=(const RollbackJournal&) = delete;

    State state() const { return state_; }
    std::uint64_t committedSize() const { return committedSize_; }
    const std::filesystem::path& path() const { return path_; }
    // Only in state None: the database file was renamed to `database`.
    void renamed(std::filesystem::path database);

    // None -> Open: the database's committed size is `size`; `witnesses`
    // (pages below it, at most kMaxWitnesses are kept) are read now.
    int begin(std::uint64_t size, const std::vector<std::uint32_t>& witnesses = {});
    // Open -> Sealed: saves the pages (each below the committed size, in
    // any order, no repeats) as the database holds them now, with digests
    // of their new bytes.
    int protect(const std::vector<PageImage>& pages);
    // Sealed (or Open, for a commit that overwrote nothing) -> None, once
    // the database is synced. The new committed size is `size`. A failed
    // sync of the folder after the journal's removal is returned although
    // the commit stands (state None): it may not be durable.
    int finish(std::uint64_t size);
    // Any -> None: puts the database back to the last commit. Returns 0, or
    // the error that left it hot (state Error).
    int rollback();

    // Rolls back a hot journal left beside `database` by a writer that
    // died, if there is one and it belongs to `db` (the database open for
    // writing, its writer lock held by the caller).
    static RecoveryResult recover(Env& env, const std::filesystem::path& database, File& db, std::uint32_t pageSize);

private:
    int fail(int error);
    int writeHeader(std::uint32_t records);

    Env& env_;
    std::filesystem::path database_;
    std::filesystem::path path_;
    File& db_;
    std::uint32_t pageSize_;
    State state_ = State::None;
    std::uint64_t committedSize_ = 0;
    std::uint32_t salt_ = 0;
    std::uint32_t records_ = 0;
    bool counted_ = false;  // the header on disk may count records_
    FileId id_;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> witnesses_;
    std::unique_ptr<File> journal_;
};

// CRC-32 (the polynomial of zlib and PNG), continued from `crc`.
std::uint32_t crc32(const void* data, std::size_t length, std::uint32_t crc = 0);

}  // namespace tolvane::jet::file
