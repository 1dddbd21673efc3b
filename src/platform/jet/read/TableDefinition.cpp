/*
 * Parses a table definition's joined bytes into its header fields, columns, real indexes, logical
 * indexes and long-value maps. read gathers the page chain through the pager, and the static parse
 * takes bytes already joined. Both then run the private parse. It walks the sections in stored
 * order with one running offset, where each section's size comes from header counts, and it sorts
 * the columns last. The lookups scan their lists and return the first match.
 */
#include "platform/jet/read/TableDefinition.h"

#include <algorithm>

#include "platform/jet/format/ByteSpan.h"
#include "platform/jet/format/Text.h"
#include "platform/jet/format/DefinitionChain.h"

namespace tolvane::jet {

TableDefinition TableDefinition::read(Pager& pager, uint32_t firstPage) {
    DefinitionChain chain = readDefinitionChain(firstPage, [&](uint32_t n) { return pager.page(n); });
    TableDefinition def;
    def.bytes_ = std::move(chain.bytes);
    def.pages_ = std::move(chain.pages);
    def.parse();
    return def;
}

TableDefinition TableDefinition::parse(std::vector<uint8_t> bytes, uint32_t firstPage) {
    TableDefinition def;
    def.bytes_ = std::move(bytes);
    def.pages_ = {firstPage};
    def.parse();
    return def;
}

std::string TableDefinition::what() const { return "table definition at page " + std::to_string(pages_.front()); }

void TableDefinition::parse() {
    const ByteSpan s(bytes_.data(), bytes_.size(), what());
    rowCount = s.u32(tdef::kRowCount);
    autoNumber = s.u32(tdef::kAutoNumber);
    tableType = s.u8(tdef::kTableType);
    maxColumns = s.u16(tdef::kMaxColumns);
    varColumns = s.u16(tdef::kVarColumns);
    const uint16_t columnCount = s.u16(tdef::kColumns);
    const uint32_t logicalCount = s.u32(tdef::kLogicalIndexes);
    const uint32_t realCount = s.u32(tdef::kRealIndexes);
    ownedPagesMap = s.u32(tdef::kOwnedPagesMap);
    freeSpaceMap = s.u32(tdef::kFreeSpaceMap);

    // Sections follow in this order from here: real index counters, column descriptors, column
    // names, real index definitions, logical index definitions, logical names, long-value maps.
    std::size_t off = tdef::kVariablePart;
    // Counts come from the file: check they fit before allocating anything.
    s.need(off, std::size_t(realCount) * tdef::kRealIndexCounterSize);
    indexData.resize(realCount);
    for (uint32_t i = 0; i < realCount; ++i) {
        indexData[i].number = i;
        indexData[i].counterOffset = off;
        indexData[i].uniqueEntries = s.u32(off + 4);
        off += tdef::kRealIndexCounterSize;
    }

    // Column descriptors come as one fixed-size block each, and their names follow in the same
    // order.
    s.need(off, std::size_t(columnCount) * tdef::kColumnSize);
    columns.resize(columnCount);
    for (Column& c : columns) {
        c.descriptorOffset = off;
        c.type = s.u8(off + tdef::kColType);
        c.number = s.u16(off + tdef::kColNumber);
        c.varIndex = s.u16(off + tdef::kColVarIndex);
        c.flags = s.u8(off + tdef::kColFlags);
        c.extraFlags = s.u8(off + tdef::kColExtraFlags);
        c.fixedOffset = s.u16(off + tdef::kColFixedOffset);
        c.length = s.u16(off + tdef::kColLength);
        // The sort-order field holds precision and scale for Numeric columns, and a locale plus a
        // version byte three bytes on for every other type.
        if (c.type == uint8_t(ColumnType::Numeric)) {
            c.precision = s.u8(off + tdef::kColSortOrder);
            c.scale = s.u8(off + tdef::kColSortOrder + 1);
        } else {
            c.sortLocale = s.u16(off + tdef::kColSortOrder);
            c.sortVersion = s.u8(off + tdef::kColSortOrder + 3);
        }
        off += tdef::kColumnSize;
    }
    // Names are read in descriptor order, before the sort at the end, so name i belongs to
    // descriptor i. Each name is a 2-byte byte length followed by UCS-2 text, so a 5-character
    // name has len 10.
    for (Column& c : columns) {
        const uint16_t len = s.u16(off);
        c.name = decodeUcs2(s.at(off + 2, len), len);
        off += 2 + std::size_t(len);
    }

    s.need(off, std::size_t(realCount) * tdef::kRealIndexSize);
    for (IndexData& d : indexData) {
        d.definitionOffset = off;
        // Each real index has kIndexColumnSlots slots of 3 bytes: a column number, then a flag
        // byte whose bit 0 means ascending. Slots holding 0xFFFF are skipped, so columns lists
        // only used slots, in slot order.
        for (std::size_t slot = 0; slot < tdef::kIndexColumnSlots; ++slot) {
            const std::size_t at = off + tdef::kRealColumns + slot * 3;
            const uint16_t number = s.u16(at);
            if (number == 0xFFFF) continue;
            d.columns.push_back({number, (s.u8(at + 2) & 0x01) != 0});
        }
        d.usageMap = s.u32(off + tdef::kRealUsageMap);
        d.rootPage = s.u32(off + tdef::kRealRootPage);
        d.flags = s.u8(off + tdef::kRealFlags);
        off += tdef::kRealIndexSize;
    }

    // Logical index definitions come next and then their names, read the same way as column names.
    s.need(off, std::size_t(logicalCount) * tdef::kLogicalIndexSize);
    indexes.resize(logicalCount);
    for (Index& x : indexes) {
        x.definitionOffset = off;
        x.number = s.u32(off + tdef::kLogicalNumber);
        x.dataNumber = s.u32(off + tdef::kLogicalRealNumber);
        x.indexType = s.u8(off + tdef::kLogicalType);
        off += tdef::kLogicalIndexSize;
    }
    for (Index& x : indexes) {
        const uint16_t len = s.u16(off);
        x.name = decodeUcs2(s.at(off + 2, len), len);
        off += 2 + std::size_t(len);
    }

    // Long-value column maps, up to FF FF. Older definitions may end without
    // the list; a short tail is not an error.
    while (off + 2 <= s.size()) {
        const uint16_t number = s.u16(off);
        // Each map entry is 10 bytes: a column number, then the owned and free-space row pointers.
        // The list ends at FF FF, or before an entry that would run past the stream.
        if (number == 0xFFFF || off + 10 > s.size()) break;
        longValueMaps.push_back({number, s.u32(off + 2), s.u32(off + 6), off});
        off += 10;
    }

    // Sorting runs only after every section is read, since names and descriptors had to pair in
    // stored order; a stable sort keeps stored order among equal numbers.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const Column& a, const Column& b) { return a.number < b.number; });
}

// An exact, case-sensitive comparison; the first match wins.
const Column* TableDefinition::column(const std::string& name) const {
    for (const Column& c : columns)
        if (c.name == name) return &c;
    return nullptr;
}

const Column* TableDefinition::columnByNumber(uint16_t number) const {
    for (const Column& c : columns)
        if (c.number == number) return &c;
    return nullptr;
}

const Index* TableDefinition::index(const std::string& name) const {
    for (const Index& x : indexes)
        if (x.name == name) return &x;
    return nullptr;
}

const IndexData& TableDefinition::dataOf(const Index& index) const {
    // dataNumber is read from the file, so it is checked before indexing; for example, dataNumber
    // 3 with two real indexes throws.
    if (index.dataNumber >= indexData.size()) {
        throw Error(what() + " is malformed: index " + index.name + " uses index data #" +
                    std::to_string(index.dataNumber) + " of " + std::to_string(indexData.size()));
    }
    return indexData[index.dataNumber];
}

}  // namespace tolvane::jet
