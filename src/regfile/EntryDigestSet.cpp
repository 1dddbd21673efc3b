#include "regfile/EntryDigestSet.h"

#include <cstring>
#include <limits>

#include "platform/Error.h"
#include "platform/jet/Database.h"
#include "regfile/EnginePath.h"
#include "regfile/EntryEditor.h"

namespace tolvane::regfile {
namespace {

int hexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

}  // namespace

bool EntryDigestSet::parse(std::string_view hex, Digest& out) {
    if (hex.size() != 2 * out.size()) return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = hexValue(hex[2 * i]);
        const int low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        out[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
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
    Digest digest;
    while (cursor.next()) {
        cursor.readValues(row);
        const jet::Value& value = row[column];
        if (value.kind() == jet::Value::Kind::Text && parse(value.asText(), digest)) set.insert(digest);
    }
    return set;
}

std::size_t EntryDigestSet::slotOf(const Digest& digest, std::size_t mask) {
    std::uint64_t start;
    std::memcpy(&start, digest.data(), sizeof start);
    return static_cast<std::size_t>(start) & mask;
}

bool EntryDigestSet::contains(const Digest& digest) const {
    if (slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slotOf(digest, mask); slots_[i] != 0; i = (i + 1) & mask)
        if (digests_[slots_[i] - 1] == digest) return true;
    return false;
}

bool EntryDigestSet::insert(const Digest& digest) {
    if ((digests_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slotOf(digest, mask);
    for (; slots_[i] != 0; i = (i + 1) & mask)
        if (digests_[slots_[i] - 1] == digest) return false;
    if (digests_.size() >= std::numeric_limits<std::uint32_t>::max()) throw Error("Too many entry digests.");
    digests_.push_back(digest);
    slots_[i] = static_cast<std::uint32_t>(digests_.size());
    return true;
}

void EntryDigestSet::reserve(std::size_t count) {
    digests_.reserve(count);
    while (slots_.size() < 2 * count) grow();
}

void EntryDigestSet::grow() {
    // At most half full, so that probes stay short.
    std::vector<std::uint32_t> table(std::max<std::size_t>(1024, slots_.size() * 2), 0);
    const std::size_t mask = table.size() - 1;
    for (std::size_t k = 0; k < digests_.size(); ++k) {
        std::size_t i = slotOf(digests_[k], mask);
        while (table[i] != 0) i = (i + 1) & mask;
        table[i] = static_cast<std::uint32_t>(k + 1);
    }
    slots_.swap(table);
}

}  // namespace tolvane::regfile
