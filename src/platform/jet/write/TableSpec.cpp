/*
 * Encodes a TableSpec into a table definition stream, parses one back with its own bounds-checked
 * reader, and splits a stream across chained definition pages. The sections and entry sizes match
 * the TableDef encoder. Every field a TableSpec lacks is written as a fixed value (kTableMagic,
 * kRealIndexMagic, zero or 0xFFFFFFFF) and skipped when parsing, and the variable-column count is
 * always computed. parseTableDefinition reads the sections strictly in sequence through one Reader
 * cursor, so the fixed header's counts decide where each later section begins.
 */
#include "platform/jet/write/TableSpec.h"

#include "platform/Error.h"

#include <algorithm>

namespace tolvane::jet::write {

// The first column with this exact name, or nullptr when none matches.
const ColumnSpec* TableSpec::column(const std::string& name) const {
    for (const auto& c : columns)
        if (c.name == name) return &c;
    return nullptr;
}

const ColumnSpec* TableSpec::columnByNumber(std::uint16_t number) const {
    for (const auto& c : columns)
        if (c.number == number) return &c;
    return nullptr;
}

// Yes/No columns count as neither fixed nor variable here, matching fixedAreaLength below.
std::size_t TableSpec::variableColumnCount() const {
    std::size_t n = 0;
    for (const auto& c : columns)
        if (!c.fixed() && !c.boolean()) ++n;
    return n;
}

// Uses the furthest end of any fixed non-Yes/No column rather than a sum, so offsets 0/4 and 4/8
// give 12.
std::size_t TableSpec::fixedAreaLength() const {
    std::size_t end = 0;
    for (const auto& c : columns)
        if (c.fixed() && !c.boolean()) end = std::max<std::size_t>(end, c.fixedOffset + c.length);
    return end;
}

namespace {

// Each name is a 16-bit byte count followed by the bytes utf8ToUcs2 produces.
void appendName(Bytes& b, const std::string& name) {
    const Bytes ucs = utf8ToUcs2(name);
    appendU16(b, static_cast<std::uint32_t>(ucs.size()));
    appendBytes(b, ucs);
}

// A forward cursor over the definition. Every read calls need() first, which throws when pos + n
// passes the end, so a truncated definition fails instead of reading past it.
struct Reader {
    const Bytes& b;
    std::size_t pos;
    void need(std::size_t n) const {
        if (pos + n > b.size()) throw Error("The table definition is truncated");
    }
    std::uint8_t u8() { need(1); return b[pos++]; }
    std::uint16_t u16() { need(2); auto v = getU16(&b[pos]); pos += 2; return v; }
    std::uint32_t u32() { need(4); auto v = getU32(&b[pos]); pos += 4; return v; }
    // The length prefix counts bytes, not characters, and is checked against the remaining buffer
    // before conversion.
    std::string name() {
        const std::uint16_t len = u16();
        need(len);
        std::string s = ucs2ToUtf8(&b[pos], len);
        pos += len;
        return s;
    }
};

}  // namespace

// The counts at offsets 43..54 are derived from the spec, so they match the sections appended
// below, and offset 8 receives the finished length.
Bytes encodeTableDefinition(const TableSpec& layout) {
    Bytes b(63, 0);
    b[0] = 0x02;
    b[1] = 0x01;
    putU32(&b[12], kTableMagic);
    putU32(&b[kTdefRowCount], layout.rowCount);
    putU32(&b[kTdefAutoNumber], layout.autoNumber);
    std::memcpy(&b[24], layout.header24, 16);
    b[40] = layout.tableType;
    putU16(&b[41], layout.maxColumns);
    putU16(&b[43], static_cast<std::uint32_t>(layout.variableColumnCount()));
    putU16(&b[45], static_cast<std::uint32_t>(layout.columns.size()));
    putU32(&b[47], static_cast<std::uint32_t>(layout.logicalIndexes.size()));
    putU32(&b[51], static_cast<std::uint32_t>(layout.realIndexes.size()));
    putU32(&b[55], layout.ownedMap);
    putU32(&b[59], layout.freeMap);
    // Counter word 2 is always written as zero; the spec does not hold it.
    for (const auto& ri : layout.realIndexes) {
        appendU32(b, ri.rowsCounter);
        appendU32(b, ri.uniqueCount);
        appendU32(b, 0);
    }
    for (const auto& c : layout.columns) {
        appendU8(b, c.type);
        // Descriptor word 1 is always kTableMagic and word 17 always zero.
        appendU32(b, kTableMagic);
        appendU16(b, c.number);
        appendU16(b, c.varIndex);
        appendU16(b, c.position);
        appendU32(b, c.sortOrder);
        appendU8(b, c.flags);
        appendU8(b, c.extraFlags);
        appendU32(b, 0);
        appendU16(b, c.fixedOffset);
        appendU16(b, c.length);
    }
    for (const auto& c : layout.columns) appendName(b, c.name);
    for (const auto& ri : layout.realIndexes) {
        // Ten slots are always written. More columns throw, and fewer leave 0xFFFF slots carrying
        // unusedSlotFlag.
        if (ri.columns.size() > 10) throw Error("An index may cover at most 10 columns");
        appendU32(b, kRealIndexMagic);
        for (std::size_t i = 0; i < 10; ++i) {
            if (i < ri.columns.size()) {
                appendU16(b, ri.columns[i].column);
                // There are no stored slot flags here, so a used slot's flag is 1 for ascending
                // and 0 otherwise.
                appendU8(b, ri.columns[i].ascending ? 1 : 0);
            } else {
                appendU16(b, 0xFFFF);
                appendU8(b, ri.unusedSlotFlag);
            }
        }
        appendU32(b, ri.usageMap);
        appendU32(b, ri.rootPage);
        appendU32(b, ri.unknown42);
        appendU8(b, ri.flags);
        b.insert(b.end(), 5, 0);
    }
    for (const auto& li : layout.logicalIndexes) {
        appendU32(b, kTableMagic);
        appendU32(b, li.number);
        appendU32(b, li.realIndex);
        // The foreign-key fields are always written empty: related table type 0, related index
        // 0xFFFFFFFF and related page 0.
        appendU8(b, 0);
        appendU32(b, 0xFFFFFFFF);
        appendU32(b, 0);
        appendU8(b, li.cascadeBytes[0]);
        appendU8(b, li.cascadeBytes[1]);
        appendU8(b, li.kind);
        appendU32(b, 0);
    }
    for (const auto& li : layout.logicalIndexes) appendName(b, li.name);
    for (const auto& lv : layout.longValueMaps) {
        appendU16(b, lv.column);
        appendU32(b, lv.owned);
        appendU32(b, lv.free);
    }
    appendU16(b, 0xFFFF);
    putU32(&b[8], static_cast<std::uint32_t>(b.size()));
    return b;
}

TableSpec parseTableDefinition(const Bytes& b) {
    // The 63-byte fixed header must be present and byte 0 must be 0x02, or nothing is read.
    if (b.size() < 63 || b[0] != 0x02) throw Error("Not a table definition page");
    TableSpec t;
    t.rowCount = getU32(&b[kTdefRowCount]);
    t.autoNumber = getU32(&b[kTdefAutoNumber]);
    std::memcpy(t.header24, &b[24], 16);
    t.tableType = b[40];
    t.maxColumns = getU16(&b[41]);
    const std::size_t columnCount = getU16(&b[45]);
    const std::size_t logicalCount = getU32(&b[47]);
    const std::size_t realCount = getU32(&b[51]);
    // Both index counts are capped at 1000 before the resize, so a damaged count throws instead of
    // allocating a huge vector.
    if (logicalCount > 1000 || realCount > 1000) throw Error("The table definition is damaged");
    t.ownedMap = getU32(&b[55]);
    t.freeMap = getU32(&b[59]);
    Reader r{b, 63};
    t.realIndexes.resize(realCount);
    for (auto& ri : t.realIndexes) {
        ri.rowsCounter = r.u32();
        ri.uniqueCount = r.u32();
        // Skipped fields still go through the Reader, so truncation inside them is detected.
        r.u32();
    }
    t.columns.resize(columnCount);
    for (auto& c : t.columns) {
        c.type = r.u8();
        r.u32();
        c.number = r.u16();
        c.varIndex = r.u16();
        c.position = r.u16();
        c.sortOrder = r.u32();
        c.flags = r.u8();
        c.extraFlags = r.u8();
        r.u32();
        c.fixedOffset = r.u16();
        c.length = r.u16();
    }
    for (auto& c : t.columns) c.name = r.name();
    for (auto& ri : t.realIndexes) {
        r.u32();
        for (int i = 0; i < 10; ++i) {
            const std::uint16_t col = r.u16();
            const std::uint8_t flag = r.u8();
            // A slot whose column is 0xFFFF is unused, and the last such slot's flag becomes
            // unusedSlotFlag. Any non-zero flag on a used slot reads as ascending.
            if (col != 0xFFFF) ri.columns.push_back({col, flag != 0});
            else ri.unusedSlotFlag = flag;
        }
        ri.usageMap = r.u32();
        ri.rootPage = r.u32();
        ri.unknown42 = r.u32();
        ri.flags = r.u8();
        // Calling need() before the bare advance keeps the 5 skipped tail bytes bounds-checked.
        // The same holds for the 9 foreign-key bytes below.
        r.need(5);
        r.pos += 5;
    }
    t.logicalIndexes.resize(logicalCount);
    for (auto& li : t.logicalIndexes) {
        r.u32();
        li.number = r.u32();
        li.realIndex = r.u32();
        r.need(9);
        r.pos += 9;
        li.cascadeBytes[0] = r.u8();
        li.cascadeBytes[1] = r.u8();
        li.kind = r.u8();
        r.u32();
    }
    for (auto& li : t.logicalIndexes) li.name = r.name();
    // Long value map entries have no stored count. Reading stops at a 0xFFFF column word or when
    // fewer than 2 bytes remain, while an entry cut short after its first 2 bytes throws.
    while (r.pos + 2 <= b.size() && getU16(&b[r.pos]) != 0xFFFF) {
        LongValueMaps lv;
        lv.column = r.u16();
        lv.owned = r.u32();
        lv.free = r.u32();
        t.longValueMaps.push_back(lv);
    }
    return t;
}

// A ceiling division over the later pages' kPageSize - 8 capacity once the first page's kPageSize
// bytes are used: kPageSize + 1 bytes give 2 pages.
std::size_t tdefPageCount(std::size_t length) {
    if (length <= kPageSize) return 1;
    return 1 + (length - kPageSize + (kPageSize - 8) - 1) / (kPageSize - 8);
}

// Throws unless pages has exactly tdefPageCount entries. Page 0 holds the definition's first
// kPageSize bytes as they are, and each later page holds the next bytes from its offset 8.
std::vector<Bytes> layoutTableDefinition(const Bytes& def, const std::vector<std::uint32_t>& pages) {
    if (pages.size() != tdefPageCount(def.size())) throw Error("Wrong number of table definition pages");
    std::vector<Bytes> out;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Bytes page(kPageSize, 0);
        if (i == 0) {
            const std::size_t n = std::min(def.size(), kPageSize);
            std::memcpy(page.data(), def.data(), n);
            pos = n;
        } else {
            page[0] = 0x02;
            page[1] = 0x01;
            const std::size_t n = std::min(def.size() - pos, kPageSize - 8);
            std::memcpy(&page[8], &def[pos], n);
            pos += n;
        }
        // Each page's offset 4 names the next page, and the last page gets 0.
        putU32(&page[4], i + 1 < pages.size() ? pages[i + 1] : 0);
        out.push_back(std::move(page));
    }
    // The free count at offset 2 subtracts the carried bytes plus 8, and plus 8 more on later
    // pages, clamped at 0.
    std::size_t remaining = def.size();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t carried = std::min(remaining, i == 0 ? kPageSize : kPageSize - 8);
        remaining -= carried;
        const std::size_t used = (i == 0 ? carried : carried + 8) + 8;
        putU16(&out[i][2], static_cast<std::uint32_t>(used >= kPageSize ? 0 : kPageSize - used));
    }
    return out;
}

}  // namespace tolvane::jet::write
