#include "jet/file/RollbackJournal.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <random>

namespace tolvane::jet::file {
namespace {

constexpr char kMagic[8] = {'T', 'l', 'v', 'n', 'J', 'r', 'n', 'l'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderFields = 32;  // bytes covered by the header's checksum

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

std::uint32_t recordCrc(std::uint32_t salt, std::uint32_t page, const std::uint8_t* bytes, std::size_t length) {
    std::uint8_t head[8];
    put32(head, salt);
    put32(head + 4, page);
    return crc32(bytes, length, crc32(head, sizeof head));
}

std::uint64_t recordOffset(std::uint32_t index, std::uint32_t pageSize) {
    return RollbackJournal::kHeaderSize + std::uint64_t{index} * (pageSize + 8);
}

struct Header {
    std::uint32_t pageSize = 0;
    std::uint64_t size = 0;
    std::uint32_t records = 0;
    std::uint32_t salt = 0;
};

// False when the header is torn or not ours.
bool parseHeader(const std::uint8_t* p, std::size_t length, Header& h) {
    if (length < kHeaderFields + 4 || std::memcmp(p, kMagic, sizeof kMagic) != 0) return false;
    if (get32(p + 8) != kVersion || crc32(p, kHeaderFields) != get32(p + kHeaderFields)) return false;
    h = {get32(p + 12), get64(p + 16), get32(p + 24), get32(p + 28)};
    return true;
}

}  // namespace

std::uint32_t crc32(const void* data, std::size_t length, std::uint32_t crc) {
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
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::filesystem::path RollbackJournal::pathFor(const std::filesystem::path& database) {
    return database.string() + "-journal";
}

RollbackJournal::RollbackJournal(Env& env, std::filesystem::path database, File& db, std::uint32_t pageSize)
    : env_(env), database_(std::move(database)), path_(pathFor(database_)), db_(db), pageSize_(pageSize) {}

RollbackJournal::~RollbackJournal() = default;  // an unfinished journal stays hot for the next open

int RollbackJournal::fail(int error) {
    state_ = State::Error;
    return error;
}

int RollbackJournal::writeHeader(std::uint32_t records) {
    std::uint8_t h[kHeaderSize] = {};
    std::memcpy(h, kMagic, sizeof kMagic);
    put32(h + 8, kVersion);
    put32(h + 12, pageSize_);
    put64(h + 16, committedSize_);
    put32(h + 24, records);
    put32(h + 28, salt_);
    put32(h + kHeaderFields, crc32(h, kHeaderFields));
    return journal_->write(0, h, sizeof h);
}

int RollbackJournal::begin(std::uint64_t size) {
    assert(state_ == State::None);
    if (state_ != State::None) return fail(EINVAL);
    committedSize_ = size;
    records_ = 0;
    salt_ = static_cast<std::uint32_t>(std::random_device{}());
    if (const int rc = env_.open(path_, OpenMode::Create, journal_)) return fail(rc);
    if (const int rc = writeHeader(0)) return fail(rc);
    if (const int rc = journal_->sync()) return fail(rc);
    if (const int rc = env_.syncDirectoryOf(path_)) return fail(rc);
    state_ = State::Open;
    return 0;
}

int RollbackJournal::protect(const std::vector<std::uint32_t>& pages) {
    assert(state_ == State::Open);
    if (state_ != State::Open) return fail(EINVAL);
    std::vector<std::uint8_t> record(pageSize_ + 8);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::uint32_t page = pages[i];
        assert(std::uint64_t{page + 1} * pageSize_ <= committedSize_);
        std::size_t got = 0;
        if (const int rc = db_.read(std::uint64_t{page} * pageSize_, record.data() + 4, pageSize_, got)) return fail(rc);
        if (got != pageSize_) return fail(EIO);  // the committed file is shorter than it was
        put32(record.data(), page);
        put32(record.data() + 4 + pageSize_, recordCrc(salt_, page, record.data() + 4, pageSize_));
        if (const int rc = journal_->write(recordOffset(static_cast<std::uint32_t>(i), pageSize_), record.data(), record.size()))
            return fail(rc);
    }
    records_ = static_cast<std::uint32_t>(pages.size());
    if (const int rc = writeHeader(records_)) return fail(rc);
    if (const int rc = journal_->sync()) return fail(rc);
    state_ = State::Sealed;
    return 0;
}

int RollbackJournal::removeJournal(Env& env, const std::filesystem::path& journal) {
    if (const int rc = env.remove(journal); rc != 0 && rc != ENOENT) return rc;
    return env.syncDirectoryOf(journal);
}

int RollbackJournal::finish(std::uint64_t size) {
    assert(state_ == State::Open || state_ == State::Sealed);
    if (state_ != State::Open && state_ != State::Sealed) return fail(EINVAL);
    journal_.reset();
    // The removal is the commit. Should the folder's sync fail after it,
    // the commit stands (the pages are synced and there is nothing left to
    // roll back with); only a power cut before the name's removal reached
    // the disk could still bring the journal back and undo it.
    if (const int rc = env_.remove(path_); rc != 0 && rc != ENOENT) return fail(rc);
    // Committed: recorded before anything else can fail (the folder's sync
    // may raise for want of memory), so that no rollback undoes it.
    committedSize_ = size;
    state_ = State::None;
    try {
        env_.syncDirectoryOf(path_);
    } catch (...) {
        // As a failed sync above: the commit stands.
    }
    return 0;
}

int RollbackJournal::rollback() {
    journal_.reset();
    bool changed = false;
    if (state_ == State::None) return 0;
    int rc = recover(env_, database_, db_, pageSize_, changed);
    if (rc == 0 && env_.exists(path_)) rc = EIO;
    if (rc == 0) {
        // The journal may never have been written (begin() failed): the
        // pages appended since the last commit still go.
        std::uint64_t size = 0;
        rc = db_.size(size);
        if (rc == 0 && size != committedSize_) rc = db_.truncate(committedSize_);
        if (rc == 0) rc = db_.sync();
    }
    if (rc != 0) return fail(rc);
    state_ = State::None;
    return 0;
}

int RollbackJournal::recover(Env& env, const std::filesystem::path& database, File& db, std::uint32_t pageSize,
                             bool& rolledBack) {
    rolledBack = false;
    const auto path = pathFor(database);
    if (!env.exists(path)) return 0;
    std::unique_ptr<File> journal;
    if (const int rc = env.open(path, OpenMode::Read, journal)) return rc == ENOENT ? 0 : rc;
    std::uint8_t head[kHeaderSize];
    std::size_t got = 0;
    if (const int rc = journal->read(0, head, sizeof head, got)) return rc;
    Header h;
    if (!parseHeader(head, got, h) || h.pageSize != pageSize || h.size % pageSize != 0) {
        journal.reset();
        return removeJournal(env, path);  // torn while first written: the database was not touched
    }
    // Every record is checked before any is written back: one that fails
    // means the journal was never sealed, so no page was overwritten.
    std::vector<std::vector<std::uint8_t>> records;
    bool sealed = true;
    for (std::uint32_t i = 0; i < h.records && sealed; ++i) {
        std::vector<std::uint8_t> r(pageSize + 8);
        if (const int rc = journal->read(recordOffset(i, pageSize), r.data(), r.size(), got)) return rc;
        const std::uint32_t page = get32(r.data());
        sealed = got == r.size() && std::uint64_t{page + 1} * pageSize <= h.size &&
                 recordCrc(h.salt, page, r.data() + 4, pageSize) == get32(r.data() + 4 + pageSize);
        records.push_back(std::move(r));
    }
    if (sealed) {
        for (const auto& r : records) {
            if (const int rc = db.write(std::uint64_t{get32(r.data())} * pageSize, r.data() + 4, pageSize)) return rc;
            rolledBack = true;
        }
    }
    std::uint64_t size = 0;
    if (const int rc = db.size(size)) return rc;
    if (size != h.size) {
        if (const int rc = db.truncate(h.size)) return rc;
        rolledBack = true;
    }
    if (const int rc = db.sync()) return rc;
    journal.reset();
    return removeJournal(env, path);
}

}  // namespace tolvane::jet::file
