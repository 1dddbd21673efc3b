#include "regfile/EntryDigestSet.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <limits>

#include "platform/Error.h"
#include "jet/read/Database.h"
#include "regfile/EnginePath.h"
#include "regfile/EntryEditor.h"

namespace tolvane::regfile {
namespace {

// Digests looked up or added together (see containsEach).
constexpr std::size_t kBatch = 64;

// The value of each lower-case hexadecimal digit; 0xFF for every other byte.
constexpr std::array<std::uint8_t, 256> kHexValue = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(0xFF);
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) t['a' + i] = static_cast<std::uint8_t>(10 + i);
    return t;
}();

// A slot: the digest's index + 1 in the low half (0: free), and a second
// fragment of the digest in the high half, so that a probe compares the
// whole digest only when that fragment matches.
constexpr std::uint64_t slot(std::uint32_t tag, std::size_t index) {
    return std::uint64_t{tag} << 32 | static_cast<std::uint32_t>(index + 1);
}
std::uint32_t tagOf(const EntryDigestSet::Digest& digest) {
    std::uint32_t tag;
    std::memcpy(&tag, digest.data() + 8, sizeof tag);
    return tag;
}

}  // namespace

bool EntryDigestSet::parse(std::string_view hex, Digest& out) {
    if (hex.size() != 2 * out.size()) return false;
    // One test for the whole text: any byte that is no digit sets the top bits.
    std::uint8_t invalid = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t high = kHexValue[static_cast<unsigned char>(hex[2 * i])];
        const std::uint8_t low = kHexValue[static_cast<unsigned char>(hex[2 * i + 1])];
        invalid |= high | low;
        out[i] = static_cast<std::uint8_t>(high << 4 | (low & 0x0F));
    }
    return (invalid & 0xF0) == 0;
}

namespace {

// Chunks of parsed digests handed from the scan to the thread that adds them
// to the set: reading and parsing the rows and adding them (a cache miss
// each) take about as long as each other, so the two overlap.
class DigestHandOver {
public:
    using Chunk = std::vector<EntryDigestSet::Digest>;
    static constexpr std::size_t kChunk = 4096;
    static constexpr std::size_t kMaxQueued = 8;

    explicit DigestHandOver(EntryDigestSet& set) : set_(set), thread_([this] { run(); }) {}
    ~DigestHandOver() {
        try {
            finish();
        } catch (...) {
            // Left by an exception of the scan, which is the one that counts.
        }
    }

    void add(Chunk&& chunk) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return queue_.size() < kMaxQueued || failure_; });
        if (failure_) return;  // raised by finish()
        queue_.push_back(std::move(chunk));
        work_.notify_one();
    }
    // Waits until every chunk is in the set; raises what adding raised.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
        }
        work_.notify_one();
        thread_.join();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return done_ || !queue_.empty(); });
            if (queue_.empty()) return;
            Chunk chunk = std::move(queue_.front());
            queue_.pop_front();
            room_.notify_one();
            lock.unlock();
            try {
                for (std::size_t i = 0; i < chunk.size(); i += kBatch)
                    set_.insertEach(std::span<const EntryDigestSet::Digest>(chunk).subspan(i, std::min(kBatch, chunk.size() - i)));
            } catch (...) {
                lock.lock();
                failure_ = std::current_exception();
                queue_.clear();
                room_.notify_all();
                return;
            }
            lock.lock();
        }
    }

    EntryDigestSet& set_;
    std::mutex mutex_;
    std::condition_variable work_, room_;
    std::deque<Chunk> queue_;
    bool done_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace

EntryDigestSet EntryDigestSet::readFile(const QString& path) {
    const jet::Database db = jet::Database::open(enginePath(path), jet::OpenMode::ReadOnly);
    const jet::Table table = db.table(kHashTable);
    std::size_t column = table.columns().size();
    for (std::size_t i = 0; i < table.columns().size(); ++i)
        if (table.columns()[i].name == kSerialHashColumn) column = i;
    if (column == table.columns().size()) throw Error("Table Hash has no column SerialHash.");

    EntryDigestSet set;
    set.reserve(table.rowCount());
    {
        DigestHandOver adding(set);
        jet::RowCursor cursor = table.cursor();
        std::vector<jet::Value> row;  // decoded in place, row after row
        DigestHandOver::Chunk chunk;
        chunk.reserve(DigestHandOver::kChunk);
        Digest digest;
        while (cursor.next()) {
            cursor.readValues(row);
            const jet::Value& value = row[column];
            if (value.kind() != jet::Value::Kind::Text || !parse(value.asText(), digest)) continue;
            chunk.push_back(digest);
            if (chunk.size() == DigestHandOver::kChunk) {
                adding.add(std::move(chunk));
                chunk.clear();
                chunk.reserve(DigestHandOver::kChunk);
            }
        }
        adding.add(std::move(chunk));
        adding.finish();
    }
    return set;
}

void EntryDigestSet::prefetchSlots(std::span<const Digest> digests) const {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    for (const Digest& d : digests) __builtin_prefetch(&slots_[slotOf(d, mask)]);
}

void EntryDigestSet::containsEach(std::span<const Digest> digests, bool* found) const {
    prefetchSlots(digests);
    // The slots are on their way; a slot whose fragment matches leads to a
    // stored digest, which is asked for before any is compared.
    if (!slots_.empty()) {
        const std::size_t mask = slots_.size() - 1;
        for (const Digest& d : digests) {
            const std::uint64_t first = slots_[slotOf(d, mask)];
            if (first != 0 && static_cast<std::uint32_t>(first >> 32) == tagOf(d))
                __builtin_prefetch(digests_[indexIn(first)].data());
        }
    }
    for (std::size_t i = 0; i < digests.size(); ++i) found[i] = contains(digests[i]);
}

void EntryDigestSet::insertEach(std::span<const Digest> digests) {
    if ((digests_.size() + digests.size()) * 2 > slots_.size()) reserve(digests_.size() + digests.size());
    prefetchSlots(digests);
    for (const Digest& d : digests) insert(d);
}

std::size_t EntryDigestSet::slotOf(const Digest& digest, std::size_t mask) {
    std::uint64_t start;
    std::memcpy(&start, digest.data(), sizeof start);
    return static_cast<std::size_t>(start) & mask;
}

bool EntryDigestSet::contains(const Digest& digest) const {
    if (slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tagOf(digest);
    for (std::size_t i = slotOf(digest, mask); slots_[i] != 0; i = (i + 1) & mask)
        if (static_cast<std::uint32_t>(slots_[i] >> 32) == tag && digests_[indexIn(slots_[i])] == digest) return true;
    return false;
}

bool EntryDigestSet::insert(const Digest& digest) {
    if ((digests_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tagOf(digest);
    std::size_t i = slotOf(digest, mask);
    for (; slots_[i] != 0; i = (i + 1) & mask)
        if (static_cast<std::uint32_t>(slots_[i] >> 32) == tag && digests_[indexIn(slots_[i])] == digest) return false;
    if (digests_.size() >= std::numeric_limits<std::uint32_t>::max()) throw Error("Too many entry digests.");
    slots_[i] = slot(tag, digests_.size());
    digests_.push_back(digest);
    return true;
}

void EntryDigestSet::reserve(std::size_t count) {
    digests_.reserve(count);
    std::size_t size = std::max<std::size_t>(1024, slots_.size());
    while (size < 2 * count) size *= 2;
    if (size > slots_.size()) rehash(size);  // at once, not doubling step by step
}

void EntryDigestSet::grow() { rehash(std::max<std::size_t>(1024, slots_.size() * 2)); }

void EntryDigestSet::rehash(std::size_t size) {
    // At most half full, so that probes stay short.
    Slots table(size);  // all zero (free)
    const std::size_t mask = table.size() - 1;
    for (std::size_t k = 0; k < digests_.size(); ++k) {
        std::size_t i = slotOf(digests_[k], mask);
        while (table[i] != 0) i = (i + 1) & mask;
        table[i] = slot(tagOf(digests_[k]), k);
    }
    slots_.swap(table);
}

}  // namespace tolvane::regfile
