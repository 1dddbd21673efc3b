/*
 * Writes and reads the journal's on-disk format and drives RollbackJournal through its states.
 * begin() records the committed size, the file's identity and witness digests in a header counting
 * zero records; protect() appends one record per page, then rewrites the header to count them;
 * finish() removes the journal. rollback() of one's own transaction and recover() of a dead
 * writer's journal both go through restore(), which checks the whole journal before writing any
 * page back. Only recover() asks restore() to compare identity, witnesses and page contents. Every
 * integer on disk goes through put32/put64 and get32/get64.
 */
#include "jet/file/RollbackJournal.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <random>

#include "jet/file/PathText.h"

namespace tolvane::jet::file {
namespace {

constexpr char kMagic[8] = {'T', 'l', 'v', 'n', 'J', 'r', 'n', 'l'};
constexpr std::uint32_t kVersion = 2;
// The witness list starts right after the witness count at 48; with 32 witnesses it ends at 52 +
// 32 × 12 = 436, inside the CRC's 508, as the assert checks.
constexpr std::size_t kWitnessesAt = 52;
constexpr std::size_t kWitnessSize = 12;
constexpr std::size_t kHeaderCrcAt = 508;  // the CRC covers the bytes before it
static_assert(kWitnessesAt + RollbackJournal::kMaxWitnesses * kWitnessSize <= kHeaderCrcAt);
// The longest name most file systems take (bytes on POSIX, UTF-16 units on Windows).
constexpr std::size_t kNameLimit = 255;

// Least significant byte first: 0x01020304 is stored as 04 03 02 01, whatever the machine's own
// order.
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
std::uint64_t get64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// A record is the page number (4), the page, the new bytes' digest (8) and the CRC (4): with
// 4096-byte pages, 4112 bytes.
std::size_t recordSize(std::uint32_t pageSize) { return std::size_t{pageSize} + 16; }
// Records follow the 512-byte header back to back: record 2 of 4096-byte pages starts at 512 + 2 ×
// 4112 = 8736.
std::uint64_t recordOffset(std::uint32_t index, std::uint32_t pageSize) {
    return RollbackJournal::kHeaderSize + std::uint64_t{index} * recordSize(pageSize);
}

// Over salt, page number, original bytes and the new bytes' digest.
std::uint32_t recordCrc(std::uint32_t salt, const std::uint8_t* record, std::uint32_t pageSize) {
    std::uint8_t head[4];
    put32(head, salt);
    // The salt's CRC seeds the record's, so a record written under another journal's salt fails
    // even when its own bytes are intact.
    return crc32(record, 4 + std::size_t{pageSize} + 8, crc32(head, sizeof head));
}

struct Header {
    std::uint32_t pageSize = 0;
    std::uint64_t size = 0;
    std::uint32_t records = 0;
    std::uint32_t salt = 0;
    FileId id;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> witnesses;
};

bool allZero(const std::uint8_t* p, std::size_t length) {
    return std::all_of(p, p + length, [](std::uint8_t b) { return b == 0; });
}

// False when the header is damaged or not ours.
bool parseHeader(const std::uint8_t* p, std::size_t length, Header& h) {
    if (length < RollbackJournal::kHeaderSize || std::memcmp(p, kMagic, sizeof kMagic) != 0) return false;
    // Any changed byte among 0..507 breaks the CRC and rejects the whole header.
    if (get32(p + 8) != kVersion || crc32(p, kHeaderCrcAt) != get32(p + kHeaderCrcAt)) return false;
    h.pageSize = get32(p + 12);
    h.size = get64(p + 16);
    h.records = get32(p + 24);
    h.salt = get32(p + 28);
    h.id = {get64(p + 32), get64(p + 40)};
    const std::uint32_t witnesses = get32(p + 48);
    // A count above the header's room would read past the witness area, so it marks the header
    // damaged.
    if (witnesses > RollbackJournal::kMaxWitnesses) return false;
    for (std::uint32_t i = 0; i < witnesses; ++i) {
        const std::uint8_t* w = p + kWitnessesAt + i * kWitnessSize;
        h.witnesses.emplace_back(get32(w), get64(w + 4));
    }
    return true;
}

int readPage(File& db, std::uint32_t page, std::uint32_t pageSize, std::uint8_t* into) {
    std::size_t got = 0;
    if (const int rc = db.read(std::uint64_t{page} * pageSize, into, pageSize, got)) return rc;
    // A read past the end succeeds with fewer bytes; a page that is not all there becomes EIO.
    return got == pageSize ? 0 : EIO;
}

int removeJournal(Env& env, const std::filesystem::path& journal) {
    // ENOENT is accepted, so removing an already removed journal still ends with the folder
    // synced.
    if (const int rc = env.remove(journal); rc != 0 && rc != ENOENT) return rc;
    return env.syncDirectoryOf(journal);
}

using Found = RecoveryResult::Found;
RecoveryResult failed(int error) { return {Found::Failed, error}; }

// Reads the journal at `path` and, when it checks out and belongs to `db`
// in its present state (checked only with `checkContents`: the in-process
// rollback of our own journal needs no proof), writes its pages back, cuts
// the file to its committed size and removes the journal.
RecoveryResult restore(Env& env, const std::filesystem::path& path, File& db, std::uint32_t pageSize,
                       bool checkContents) {
    std::unique_ptr<File> journal;
    if (const int rc = env.open(path, OpenMode::Read, journal)) {
        // The journal vanished between the caller's exists() check and this open.
        if (rc == ENOENT) return {};
        if (rc == EISDIR || rc == ENODEV) return {Found::NotAFile, rc};
        return failed(rc);
    }
    std::uint8_t head[RollbackJournal::kHeaderSize];
    std::size_t got = 0;
    if (const int rc = journal->read(0, head, sizeof head, got)) return failed(rc);
    std::uint64_t journalSize = 0;
    if (const int rc = journal->size(journalSize)) return failed(rc);
    // An empty journal reads 0 bytes and counts as all zero, as does one of exactly 512 zero
    // bytes; anything longer, or any nonzero byte, goes on to parsing.
    if (journalSize <= sizeof head && allZero(head, got)) {
        // Created, but its header never written: the database was not touched.
        journal.reset();
        if (const int rc = removeJournal(env, path)) return failed(rc);
        return {Found::Discarded, 0};
    }
    Header h;
    // A journal for another page size, or a committed size that is not whole pages, cannot be
    // applied.
    if (!parseHeader(head, got, h) || h.pageSize != pageSize || h.size % pageSize != 0) return {Found::Damaged, 0};
    FileId id;
    if (const int rc = db.id(id)) return failed(rc);
    if (checkContents && id != h.id) return {Found::OtherFile, 0};
    std::uint64_t size = 0;
    if (const int rc = db.size(size)) return failed(rc);
    // Checked even for one's own rollback: cutting to h.size cannot restore a file already shorter
    // than it.
    if (size < h.size) return {Found::Mismatch, 0};

    // Every record is checked before any is written back.
    std::vector<std::vector<std::uint8_t>> records;
    for (std::uint32_t i = 0; i < h.records; ++i) {
        std::vector<std::uint8_t> r(recordSize(pageSize));
        if (const int rc = journal->read(recordOffset(i, pageSize), r.data(), r.size(), got)) return failed(rc);
        const std::uint32_t page = get32(r.data());
        // Each record must be read in full, name a page below the committed size and carry the CRC
        // under this journal's salt; one bad record rejects all, so nothing is half restored.
        if (got != r.size() || std::uint64_t{page + 1} * pageSize > h.size ||
            recordCrc(h.salt, r.data(), pageSize) != get32(r.data() + 4 + pageSize + 8))
            return {Found::Damaged, 0};
        records.push_back(std::move(r));
    }
    // A crash may come before or after any single page was overwritten, so each journaled page may
    // hold its original or its new bytes; witnesses not journaled must still hold their committed
    // bytes.
    if (checkContents) {
        std::vector<std::uint8_t> now(pageSize);
        const auto journaled = [&](std::uint32_t page) {
            return std::any_of(records.begin(), records.end(), [&](const auto& r) { return get32(r.data()) == page; });
        };
        for (const auto& [page, digest] : h.witnesses) {
            if (journaled(page)) continue;  // checked against its record below
            if (const int rc = readPage(db, page, pageSize, now.data())) return failed(rc);
            if (pageDigest(now.data(), pageSize) != digest) return {Found::Mismatch, 0};
        }
        for (const auto& r : records) {
            if (const int rc = readPage(db, get32(r.data()), pageSize, now.data())) return failed(rc);
            const std::uint64_t digest = pageDigest(now.data(), pageSize);
            if (digest != pageDigest(r.data() + 4, pageSize) && digest != get64(r.data() + 4 + pageSize))
                return {Found::Mismatch, 0};
        }
    }
    bool changed = false;
    for (const auto& r : records) {
        // Writing originals back can be repeated: after a crash here the journal remains, each
        // page holds its original or new bytes, and the next recovery writes them again.
        if (const int rc = db.write(std::uint64_t{get32(r.data())} * pageSize, r.data() + 4, pageSize)) return failed(rc);
        changed = true;
    }
    // The cut drops pages appended beyond the committed size.
    if (size != h.size) {
        if (const int rc = db.truncate(h.size)) return failed(rc);
        changed = true;
    }
    // The database is synced before the journal goes; removing it first could lose both the
    // originals and the only copy of them in a crash.
    if (const int rc = db.sync()) return failed(rc);
    journal.reset();
    if (const int rc = removeJournal(env, path)) return failed(rc);
    // With no records and the size already right, nothing changed and the result is Discarded.
    return {changed ? Found::RolledBack : Found::Discarded, 0};
}

}  // namespace

std::string RecoveryResult::message(const std::filesystem::path& database) const {
    std::string db = "\"", journal = "\"";
    db.append(pathText(database)).push_back('"');
    journal.append(pathText(journalPathFor(database))).push_back('"');
    switch (found) {
        case Found::NoJournal:
        case Found::LiveWriter:
        case Found::RolledBack:
        // These outcomes leave the database usable and need no message.
        case Found::Discarded: return {};
        case Found::NotAFile:
            return journal + " beside " + db + " is a folder, FIFO or device where the file's journal belongs; nothing "
                   "was read or changed";
        case Found::Damaged:
            return "The file " + db + " was left by an interrupted write, but its journal " + journal +
                   " is damaged, so the file cannot be put back to its last commit; the file and the journal were left "
                   "as they are";
        case Found::OtherFile:
            return "The journal " + journal + " belongs to another file than " + db +
                   " (a copy, or a file moved or restored into its place); nothing was changed. Move the journal away "
                   "if it is not this file's";
        case Found::Mismatch:
            return "The journal " + journal + " does not match what " + db +
                   " holds (the file was changed or restored since the journal was written); nothing was changed. Move "
                   "the journal away if it is not this file's";
        case Found::NeedsWrite:
            return pathText(database) +
                   " was left half-written by an interrupted write; it is repaired when it is next opened by someone "
                   "allowed to write it";
        case Found::Failed:
            return "Cannot roll back the interrupted write of " + db + ". " + Env::describe(error);
    }
    return {};
}

// Each 8-byte little-endian word is mixed in turn, then leftover bytes one at a time, then a final
// mix; the length seeds the state, so inputs of different lengths start apart.
std::uint64_t pageDigest(const void* data, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        h ^= get64(p + i);
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; i < length; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

std::uint32_t crc32(const void* data, std::size_t length, std::uint32_t crc) {
    // The table is built once on first use; a function-local static is initialised once even with
    // several threads.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Inverting on entry and exit lets calls chain: crc32(b, m, crc32(a, n)) is the CRC of a
    // followed by b, as recordCrc uses.
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::filesystem::path journalPathFor(const std::filesystem::path& database) {
    using String = std::filesystem::path::string_type;
    using Char = String::value_type;
    const String suffix{Char('-'), Char('j'), Char('o'), Char('u'), Char('r'), Char('n'), Char('a'), Char('l')};
    const String name = database.filename().native();
    std::filesystem::path journal = database;
    // Short enough: "data.db" becomes "data.db-journal" in the same folder.
    if (name.size() + suffix.size() <= kNameLimit) return journal.concat(suffix);
    // Deterministic, so that every opener finds the same journal.
    const std::uint64_t digest = pageDigest(name.data(), name.size() * sizeof(Char));
    // 255 − 8 − 17 = 230 units of the name are kept, then "~" and 16 hex digits of the digest of
    // the whole name, then "-journal": exactly 255 units, and names sharing their first 230 units
    // still differ in the digest.
    String shortened = name.substr(0, kNameLimit - suffix.size() - 17);
    shortened.push_back(Char('~'));
    for (int shift = 60; shift >= 0; shift -= 4) shortened.push_back(Char("0123456789abcdef"[(digest >> shift) & 15]));
    return journal.replace_filename(shortened + suffix);
}

RollbackJournal::RollbackJournal(Env& env, std::filesystem::path database, File& db, std::uint32_t pageSize)
    : env_(env), database_(std::move(database)), path_(journalPathFor(database_)), db_(db), pageSize_(pageSize) {}

RollbackJournal::~RollbackJournal() = default;  // an unfinished journal stays hot for the next open

void RollbackJournal::renamed(std::filesystem::path database) {
    // In None no journal exists, so only the names need moving.
    assert(state_ == State::None);
    database_ = std::move(database);
    path_ = journalPathFor(database_);
}

// Error blocks protect() and finish(), which demand Open or Sealed; only rollback() leaves it.
int RollbackJournal::fail(int error) {
    state_ = State::Error;
    return error;
}

// Fields sit at the offsets parseHeader reads; the rest up to 508 stays zero, and the CRC of bytes
// 0..507 fills the header's last four bytes.
int RollbackJournal::writeHeader(std::uint32_t records) {
    std::uint8_t h[kHeaderSize] = {};
    std::memcpy(h, kMagic, sizeof kMagic);
    put32(h + 8, kVersion);
    put32(h + 12, pageSize_);
    put64(h + 16, committedSize_);
    put32(h + 24, records);
    put32(h + 28, salt_);
    put64(h + 32, id_.device);
    put64(h + 40, id_.inode);
    put32(h + 48, static_cast<std::uint32_t>(witnesses_.size()));
    for (std::size_t i = 0; i < witnesses_.size(); ++i) {
        put32(h + kWitnessesAt + i * kWitnessSize, witnesses_[i].first);
        put64(h + kWitnessesAt + i * kWitnessSize + 4, witnesses_[i].second);
    }
    put32(h + kHeaderCrcAt, crc32(h, kHeaderCrcAt));
    return journal_->write(0, h, sizeof h);
}

int RollbackJournal::begin(std::uint64_t size, const std::vector<std::uint32_t>& witnesses) {
    assert(state_ == State::None);
    if (state_ != State::None) return fail(EINVAL);
    committedSize_ = size;
    records_ = 0;
    counted_ = false;
    // A fresh salt per journal keeps records from an earlier journal from checking out under this
    // header.
    salt_ = static_cast<std::uint32_t>(std::random_device{}());
    if (const int rc = db_.id(id_)) return fail(rc);
    witnesses_.clear();
    std::vector<std::uint8_t> page(pageSize_);
    // Witnesses at or past the committed size, and repeats, are skipped, and reading stops at 32:
    // with 4096-byte pages and size 8192, witness 2 is skipped since 3 × 4096 > 8192.
    for (const std::uint32_t w : witnesses) {
        if (witnesses_.size() == kMaxWitnesses) break;
        if (std::uint64_t{w + 1} * pageSize_ > size ||
            std::any_of(witnesses_.begin(), witnesses_.end(), [&](const auto& x) { return x.first == w; }))
            continue;
        if (const int rc = readPage(db_, w, pageSize_, page.data())) return fail(rc);
        witnesses_.emplace_back(w, pageDigest(page.data(), pageSize_));
    }
    // Create truncates a journal of the same name, so no bytes of an older one remain behind the
    // new header.
    if (const int rc = env_.open(path_, OpenMode::Create, journal_)) return fail(rc);
    if (const int rc = writeHeader(0)) return fail(rc);
    if (const int rc = journal_->sync()) return fail(rc);
    // The folder sync makes the journal's name durable before the database grows; without it a
    // crash could keep appended pages with no journal to cut them.
    if (const int rc = env_.syncDirectoryOf(path_)) return fail(rc);
    state_ = State::Open;
    return 0;
}

int RollbackJournal::protect(const std::vector<PageImage>& pages) {
    assert(state_ == State::Open);
    if (state_ != State::Open) return fail(EINVAL);
    if (pages.empty()) {
        state_ = State::Sealed;  // nothing will be overwritten
        return 0;
    }
    std::vector<std::uint8_t> record(recordSize(pageSize_));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::uint32_t page = pages[i].page;
        assert(std::uint64_t{page + 1} * pageSize_ <= committedSize_);
        // The committed file is shorter than it was: EIO.
        if (const int rc = readPage(db_, page, pageSize_, record.data() + 4)) return fail(rc);
        put32(record.data(), page);
        put64(record.data() + 4 + pageSize_, pageDigest(pages[i].bytes, pageSize_));
        put32(record.data() + 4 + pageSize_ + 8, recordCrc(salt_, record.data(), pageSize_));
        // Record i goes to slot i whatever its page number, so pages may come in any order.
        if (const int rc = journal_->write(recordOffset(static_cast<std::uint32_t>(i), pageSize_), record.data(), record.size()))
            return fail(rc);
    }
    // The records are durable before the header counts them: a header that
    // counts records whose bytes are not all there is damage, never a crash.
    if (const int rc = journal_->sync()) return fail(rc);
    // Set before the header is written: if that write fails part-way, the header on disk may
    // already count the records, and rollback() must then restore them.
    records_ = static_cast<std::uint32_t>(pages.size());
    counted_ = true;
    if (const int rc = writeHeader(records_)) return fail(rc);
    if (const int rc = journal_->sync()) return fail(rc);
    state_ = State::Sealed;
    return 0;
}

int RollbackJournal::finish(std::uint64_t size) {
    assert(state_ == State::Open || state_ == State::Sealed);
    if (state_ != State::Open && state_ != State::Sealed) return fail(EINVAL);
    journal_.reset();
    // The removal is the commit.
    if (const int rc = env_.remove(path_); rc != 0 && rc != ENOENT) return fail(rc);
    // Committed: recorded before anything else can fail, so that no
    // rollback undoes it.
    committedSize_ = size;
    // From here the commit stands: the state is None even if the folder sync below fails.
    state_ = State::None;
    // Only a synced folder makes it durable: a power cut could still bring
    // the journal back and undo it. The caller reports that, as it reports
    // a sync that could not even be attempted for want of memory (the
    // exception passes on; the commit is recorded, so nothing rolls it back).
    return env_.syncDirectoryOf(path_);
}

int RollbackJournal::rollback() {
    journal_.reset();
    // In None there is no transaction and nothing to undo.
    if (state_ == State::None) return 0;
    int rc = 0;
    if (counted_) {
        // Pages may have been overwritten: the journal's originals go back.
        const RecoveryResult r = restore(env_, path_, db_, pageSize_, false);
        if (!r.ok()) rc = r.error ? r.error : EIO;
    }
    if (rc == 0) {
        // The journal may never have been written (begin() failed): the
        // pages appended since the last commit still go.
        std::uint64_t size = 0;
        rc = db_.size(size);
        // After a successful restore the file is already at committedSize_; this cut matters when
        // no records were counted.
        if (rc == 0 && size != committedSize_) rc = db_.truncate(committedSize_);
        if (rc == 0) rc = db_.sync();
        if (rc == 0) rc = removeJournal(env_, path_);
    }
    if (rc != 0) return fail(rc);
    state_ = State::None;
    return 0;
}

RecoveryResult RollbackJournal::recover(Env& env, const std::filesystem::path& database, File& db,
                                        std::uint32_t pageSize) {
    const auto path = journalPathFor(database);
    // A missing journal gives NoJournal here; restore() also handles one that vanishes meanwhile.
    if (!env.exists(path)) return {};
    return restore(env, path, db, pageSize, true);
}

}  // namespace tolvane::jet::file
