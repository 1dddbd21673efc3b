#include "regfile/EntryDigestSet.h"

#include <cstring>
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

EntryDigestSet EntryDigestSet::readFile(const QString& path) {
    const jet::Database db = jet::Database::open(enginePath(path), jet::OpenMode::ReadOnly);
    const jet::Table table = db.table(kHashTable);
    std::size_t column = table.columns().size();
    for (std::size_t i = 0; i < table.columns().size(); ++i)
        if (table.columns()[i].name == kSerialHashColumn) column = i;
    if (column == table.columns().size()) throw Error("Table Hash has no column SerialHash.");

    EntryDigestSet set;
    set.reserve(table.rowCount());
    jet::RowCursor cursor = table.cursor();
    std::vector<jet::Value> row;  // decoded in place, row after row
    std::array<Digest, kBatch> batch;
    std::size_t held = 0;
    while (cursor.next()) {
        cursor.readValues(row);
        const jet::Value& value = row[column];
        if (value.kind() != jet::Value::Kind::Text || !parse(value.asText(), batch[held])) continue;
        if (++held == batch.size()) {
            set.insertEach(batch);
            held = 0;
        }
    }
    set.insertEach(std::span<const Digest>(batch.data(), held));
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
    while (slots_.size() < 2 * count) grow();
}

void EntryDigestSet::grow() {
    // At most half full, so that probes stay short.
    std::vector<std::uint64_t> table(std::max<std::size_t>(1024, slots_.size() * 2), 0);
    const std::size_t mask = table.size() - 1;
    for (std::size_t k = 0; k < digests_.size(); ++k) {
        std::size_t i = slotOf(digests_[k], mask);
        while (table[i] != 0) i = (i + 1) & mask;
        table[i] = slot(tagOf(digests_[k]), k);
    }
    slots_.swap(table);
}

}  // namespace tolvane::regfile
