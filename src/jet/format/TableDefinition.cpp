/*
 * Reads and writes a table definition stream. parse() walks the stream with one running offset:
 * first the fixed header fields, then, in stored order, real-index counter blocks, column
 * descriptors, column names, real-index definitions, logical-index definitions, logical-index
 * names and the long-value map list. It records each record's offset as it goes and finally orders
 * the columns by number. encode() appends the same sections in the same order from the model, puts
 * the columns back in descriptor order and fills in the total length last. The lookup methods scan
 * linearly and return the first match.
 */
#include "jet/format/TableDefinition.h"

#include <algorithm>
#include <cstring>

#include "jet/Error.h"
#include "jet/format/ByteSpan.h"
#include "jet/format/Text.h"

namespace tolvane::jet {

TableDefinition TableDefinition::parse(const Bytes& bytes, uint32_t firstPage) {
    TableDefinition d;
    d.pages = {firstPage};
    const ByteSpan s(bytes.data(), bytes.size(), d.what());
    d.rowCount = s.u32(tdef::kRowCount);
    d.autoNumber = s.u32(tdef::kAutoNumber);
    d.word12 = s.u32(12);
    std::memcpy(d.header24, s.at(24, sizeof d.header24), sizeof d.header24);
    d.tableType = s.u8(tdef::kTableType);
    d.maxColumns = s.u16(tdef::kMaxColumns);
    d.varColumns = s.u16(tdef::kVarColumns);
    const uint16_t columnCount = s.u16(tdef::kColumns);
    const uint32_t logicalCount = s.u32(tdef::kLogicalIndexes);
    const uint32_t realCount = s.u32(tdef::kRealIndexes);
    d.ownedPagesMap = s.u32(tdef::kOwnedPagesMap);
    d.freeSpaceMap = s.u32(tdef::kFreeSpaceMap);

    std::size_t off = tdef::kVariablePart;
    // Counts come from the file: check they fit before allocating anything.
    s.need(off, std::size_t(realCount) * tdef::kRealIndexCounterSize);
    d.indexData.resize(realCount);
    // Real index i's counter block is the i-th 12-byte record, so its number is its position.
    for (uint32_t i = 0; i < realCount; ++i) {
        IndexData& x = d.indexData[i];
        x.number = i;
        x.counterOffset = off;
        x.rowsCounter = s.u32(off);
        x.uniqueEntries = s.u32(off + 4);
        x.counterWord2 = s.u32(off + 8);
        off += tdef::kRealIndexCounterSize;
    }

    s.need(off, std::size_t(columnCount) * tdef::kColumnSize);
    d.columns.resize(columnCount);
    // Descriptors are read in stored order; descriptorOffset keeps that order for encode() after
    // the sort below.
    for (Column& c : d.columns) {
        c.descriptorOffset = off;
        c.type = s.u8(off + tdef::kColType);
        c.word1 = s.u32(off + 1);
        c.number = s.u16(off + tdef::kColNumber);
        c.varIndex = s.u16(off + tdef::kColVarIndex);
        c.position = s.u16(off + 9);
        c.sortOrder = s.u32(off + tdef::kColSortOrder);
        c.flags = s.u8(off + tdef::kColFlags);
        c.extraFlags = s.u8(off + tdef::kColExtraFlags);
        c.word17 = s.u32(off + 17);
        c.fixedOffset = s.u16(off + tdef::kColFixedOffset);
        c.length = s.u16(off + tdef::kColLength);
        off += tdef::kColumnSize;
    }
    // Names follow all the descriptors in the same order, each as a 2-byte byte count and that
    // many UCS-2 bytes, so a 4-character name takes 2 + 8 bytes.
    for (Column& c : d.columns) {
        const uint16_t len = s.u16(off);
        c.name = decodeUcs2(s.at(off + 2, len), len);
        off += 2 + std::size_t(len);
    }

    s.need(off, std::size_t(realCount) * tdef::kRealIndexSize);
    for (IndexData& x : d.indexData) {
        x.definitionOffset = off;
        x.word0 = s.u32(off);
        x.slotFlags.emplace();
        // Each slot is 3 bytes: a column number, then a flag byte whose bit 0 marks ascending.
        // Every flag is also kept raw in slotFlags so encode() can write it back unchanged.
        for (std::size_t slot = 0; slot < tdef::kIndexColumnSlots; ++slot) {
            const std::size_t at = off + tdef::kRealColumns + slot * 3;
            const uint16_t number = s.u16(at);
            const uint8_t flag = s.u8(at + 2);
            (*x.slotFlags)[slot] = flag;
            // 0xFFFF marks an unused slot and is not listed in columns. The flag of the last
            // unused slot seen becomes unusedSlotFlag.
            if (number == 0xFFFF) {
                x.unusedSlotFlag = flag;
                continue;
            }
            x.columns.push_back({number, (flag & 0x01) != 0});
        }
        x.usageMap = s.u32(off + tdef::kRealUsageMap);
        x.rootPage = s.u32(off + tdef::kRealRootPage);
        x.unknown42 = s.u32(off + 42);
        x.flags = s.u8(off + tdef::kRealFlags);
        // The tail is the five bytes after the flags byte, kept only to be written back.
        std::memcpy(x.tail.data(), s.at(off + tdef::kRealFlags + 1, x.tail.size()), x.tail.size());
        off += tdef::kRealIndexSize;
    }

    s.need(off, std::size_t(logicalCount) * tdef::kLogicalIndexSize);
    d.indexes.resize(logicalCount);
    for (Index& x : d.indexes) {
        x.definitionOffset = off;
        x.word0 = s.u32(off);
        x.number = s.u32(off + tdef::kLogicalNumber);
        x.dataNumber = s.u32(off + tdef::kLogicalRealNumber);
        x.relatedTableType = s.u8(off + 12);
        x.relatedIndex = s.u32(off + 13);
        x.relatedTablePage = s.u32(off + 17);
        x.cascadeBytes[0] = s.u8(off + 21);
        x.cascadeBytes[1] = s.u8(off + 22);
        x.indexType = s.u8(off + tdef::kLogicalType);
        x.word24 = s.u32(off + 24);
        off += tdef::kLogicalIndexSize;
    }
    for (Index& x : d.indexes) {
        const uint16_t len = s.u16(off);
        x.name = decodeUcs2(s.at(off + 2, len), len);
        off += 2 + std::size_t(len);
    }

    // Long-value column maps, up to FF FF. Older definitions may end without
    // the list; a short tail is not an error.
    while (off + 2 <= s.size()) {
        // Each entry is 10 bytes: a column number, the owned-pages map and the free-space map.
        // Reading stops at the 0xFFFF end mark or when fewer than 10 bytes remain.
        const uint16_t number = s.u16(off);
        if (number == 0xFFFF || off + 10 > s.size()) break;
        d.longValueMaps.push_back({number, s.u32(off + 2), s.u32(off + 6)});
        off += 10;
    }

    // The sort is stable, so two descriptors with the same number keep their stored order.
    std::stable_sort(d.columns.begin(), d.columns.end(),
                     [](const Column& a, const Column& b) { return a.number < b.number; });
    return d;
}

namespace {

// A name is stored as its UCS-2 byte count followed by those bytes, the form parse() reads.
void appendName(Bytes& b, const std::string& name) {
    const Bytes ucs = encodeUcs2(name);
    appendLe16(b, static_cast<uint32_t>(ucs.size()));
    appendBytes(b, ucs);
}

}  // namespace

Bytes TableDefinition::encode() const {
    // The header is zeroed up to kVariablePart and then filled in by offset; everything after it
    // is appended.
    Bytes b(tdef::kVariablePart, 0);
    b[0] = page_type::kTableDefinition;
    b[1] = 0x01;
    putLe32(&b[12], word12);
    putLe32(&b[tdef::kRowCount], rowCount);
    putLe32(&b[tdef::kAutoNumber], autoNumber);
    std::memcpy(&b[24], header24, sizeof header24);
    b[tdef::kTableType] = tableType;
    putLe16(&b[tdef::kMaxColumns], maxColumns);
    putLe16(&b[tdef::kVarColumns], varColumns);
    putLe16(&b[tdef::kColumns], static_cast<uint16_t>(columns.size()));
    putLe32(&b[tdef::kLogicalIndexes], static_cast<uint32_t>(indexes.size()));
    putLe32(&b[tdef::kRealIndexes], static_cast<uint32_t>(indexData.size()));
    putLe32(&b[tdef::kOwnedPagesMap], ownedPagesMap);
    putLe32(&b[tdef::kFreeSpaceMap], freeSpaceMap);
    for (const IndexData& x : indexData) {
        appendLe32(b, x.rowsCounter);
        appendLe32(b, x.uniqueEntries);
        appendLe32(b, x.counterWord2);
    }
    // Descriptors in the order they were stored in.
    std::vector<const Column*> stored;
    for (const Column& c : columns) stored.push_back(&c);
    // Descriptor order is restored from descriptorOffset. The names below use the same order,
    // because parse() pairs the i-th name with the i-th descriptor.
    std::stable_sort(stored.begin(), stored.end(),
                     [](const Column* x, const Column* y) { return x->descriptorOffset < y->descriptorOffset; });
    for (const Column* c : stored) {
        appendU8(b, c->type);
        appendLe32(b, c->word1);
        appendLe16(b, c->number);
        appendLe16(b, c->varIndex);
        appendLe16(b, c->position);
        appendLe32(b, c->sortOrder);
        appendU8(b, c->flags);
        appendU8(b, c->extraFlags);
        appendLe32(b, c->word17);
        appendLe16(b, c->fixedOffset);
        appendLe16(b, c->length);
    }
    for (const Column* c : stored) appendName(b, c->name);
    for (const IndexData& x : indexData) {
        if (x.columns.size() > tdef::kIndexColumnSlots) throw Error("An index may cover at most 10 columns");
        appendLe32(b, x.word0);
        for (std::size_t i = 0; i < tdef::kIndexColumnSlots; ++i) {
            if (i < x.columns.size()) {
                appendLe16(b, x.columns[i].columnNumber);
                // When slotFlags is set, the stored flag byte is written as it is and `ascending`
                // is not consulted; without it a used slot gets 1 or 0.
                appendU8(b, x.slotFlags ? (*x.slotFlags)[i] : x.columns[i].ascending ? 1 : 0);
            } else {
                appendLe16(b, 0xFFFF);
                appendU8(b, x.slotFlags ? (*x.slotFlags)[i] : x.unusedSlotFlag);
            }
        }
        appendLe32(b, x.usageMap);
        appendLe32(b, x.rootPage);
        appendLe32(b, x.unknown42);
        appendU8(b, x.flags);
        b.insert(b.end(), x.tail.begin(), x.tail.end());
    }
    for (const Index& x : indexes) {
        appendLe32(b, x.word0);
        appendLe32(b, x.number);
        appendLe32(b, x.dataNumber);
        appendU8(b, x.relatedTableType);
        appendLe32(b, x.relatedIndex);
        appendLe32(b, x.relatedTablePage);
        appendU8(b, x.cascadeBytes[0]);
        appendU8(b, x.cascadeBytes[1]);
        appendU8(b, x.indexType);
        appendLe32(b, x.word24);
    }
    for (const Index& x : indexes) appendName(b, x.name);
    for (const LongValueMaps& lv : longValueMaps) {
        appendLe16(b, lv.columnNumber);
        appendLe32(b, lv.ownedPages);
        appendLe32(b, lv.freeSpace);
    }
    // This is the end mark that parse() stops at after the long-value maps.
    appendLe16(b, 0xFFFF);
    // The length is only known once everything has been appended, so it goes into the header last.
    putLe32(&b[tdef::kLength], static_cast<uint32_t>(b.size()));
    return b;
}

std::string TableDefinition::what() const { return "table definition at page " + std::to_string(firstPage()); }

// With duplicate names, the first in column-number order wins.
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

// dataNumber comes from the file, so it is checked against the real indexes before indexing.
const IndexData& TableDefinition::dataOf(const Index& index) const {
    if (index.dataNumber >= indexData.size()) {
        throw Error(what() + " is malformed: index " + index.name + " uses index data #" +
                    std::to_string(index.dataNumber) + " of " + std::to_string(indexData.size()));
    }
    return indexData[index.dataNumber];
}

// Counts the columns that are neither fixed nor Boolean; rowLayout() sizes its var-index table
// from this.
std::size_t TableDefinition::variableColumnCount() const {
    std::size_t n = 0;
    for (const Column& c : columns)
        if (!c.isFixed() && !c.isBoolean()) ++n;
    return n;
}

// Example: fixed columns at offset 0 with length 4 and at offset 4 with length 8 give 12. This is
// the end of the furthest column, not a sum, so gaps count. Booleans take no bytes here.
std::size_t TableDefinition::fixedAreaLength() const {
    std::size_t end = 0;
    for (const Column& c : columns)
        if (c.isFixed() && !c.isBoolean()) end = std::max<std::size_t>(end, c.fixedOffset + c.length);
    return end;
}

}  // namespace tolvane::jet
