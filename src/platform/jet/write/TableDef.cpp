/*
 * Encodes a writer-side table definition into its definition byte stream, parses one back, and
 * splits such a stream across chained definition pages. parseTableDefinition takes the checked
 * model from TableDefinition::parse. It then copies the raw words that model lacks straight from
 * the bytes, at offsets the reader reports, so encodeTableDefinition writes them back in place.
 * The counts in the fixed header come from the vector sizes at encode time. tdefPageCount and
 * layoutTableDefinition agree on the split: the first page carries kPageSize definition bytes, and
 * each later page kPageSize - 8.
 */
#include "platform/jet/write/TableDef.h"

#include "platform/Error.h"
#include "platform/jet/read/TableDefinition.h"
#include "platform/jet/format/Text.h"

#include <algorithm>

namespace tolvane::jet::write {

// Linear search by exact name. The first match wins, and nullptr means no such column.
const ColumnDef* TableDef::column(const std::string& name) const {
    for (const auto& c : columns)
        if (c.name == name) return &c;
    return nullptr;
}

const ColumnDef* TableDef::columnByNumber(std::uint16_t number) const {
    for (const auto& c : columns)
        if (c.number == number) return &c;
    return nullptr;
}

// Yes/No columns are left out of this count as well as out of the fixed area.
std::size_t TableDef::variableColumnCount() const {
    std::size_t n = 0;
    for (const auto& c : columns)
        if (!c.fixed() && !c.boolean()) ++n;
    return n;
}

// The fixed area ends at the furthest fixedOffset + length, not at the sum of lengths. Columns at
// 0/4 and 4/8 give 12, and a gap between them would still count.
std::size_t TableDef::fixedAreaLength() const {
    std::size_t end = 0;
    for (const auto& c : columns)
        if (c.fixed() && !c.boolean()) end = std::max<std::size_t>(end, c.fixedOffset + c.length);
    return end;
}

namespace {

// Names are stored as their UCS-2 bytes behind a 16-bit byte count.
void appendName(Bytes& b, const std::string& name) {
    const Bytes ucs = encodeUcs2(name);
    appendLe16(b, static_cast<std::uint32_t>(ucs.size()));
    appendBytes(b, ucs);
}

}  // namespace

// The stream is written in this order: the 63-byte fixed header, the 12-byte counter block of each
// real index, the 25-byte descriptor of each column, the column names, the 52-byte definition of
// each real index, the 28-byte definition of each logical index, the logical names, the 10-byte
// long value map entries, and a 0xFFFF end mark. parseTableDefinition expects the same sections
// and sizes.
Bytes encodeTableDefinition(const TableDef& layout) {
    Bytes b(63, 0);
    b[0] = 0x02;
    b[1] = 0x01;
    putLe32(&b[12], layout.word12);
    putLe32(&b[tdef::kRowCount], layout.rowCount);
    putLe32(&b[tdef::kAutoNumber], layout.autoNumber);
    std::memcpy(&b[24], layout.header24, 16);
    b[40] = layout.tableType;
    putLe16(&b[41], layout.maxColumns);
    // A stored variable count is written back as kept, even where it differs from the descriptors.
    // Only a TableDef without one gets the computed count.
    putLe16(&b[43], layout.varColumns ? *layout.varColumns : static_cast<std::uint16_t>(layout.variableColumnCount()));
    putLe16(&b[45], static_cast<std::uint32_t>(layout.columns.size()));
    putLe32(&b[47], static_cast<std::uint32_t>(layout.logicalIndexes.size()));
    putLe32(&b[51], static_cast<std::uint32_t>(layout.realIndexes.size()));
    putLe32(&b[55], layout.ownedMap);
    putLe32(&b[59], layout.freeMap);
    for (const auto& ri : layout.realIndexes) {
        appendLe32(b, ri.rowsCounter);
        appendLe32(b, ri.uniqueCount);
        appendLe32(b, ri.counterWord2);
    }
    for (const auto& c : layout.columns) {
        appendU8(b, c.type);
        appendLe32(b, c.word1);
        appendLe16(b, c.number);
        appendLe16(b, c.varIndex);
        appendLe16(b, c.position);
        appendLe32(b, c.sortOrder);
        appendU8(b, c.flags);
        appendU8(b, c.extraFlags);
        appendLe32(b, c.word17);
        appendLe16(b, c.fixedOffset);
        appendLe16(b, c.length);
    }
    for (const auto& c : layout.columns) appendName(b, c.name);
    for (const auto& ri : layout.realIndexes) {
        // Each index has exactly 10 column slots in the stream, so more columns throw and fewer
        // are padded with 0xFFFF slots.
        if (ri.columns.size() > 10) throw Error("An index may cover at most 10 columns");
        appendLe32(b, ri.word0);
        for (std::size_t i = 0; i < 10; ++i) {
            if (i < ri.columns.size()) {
                appendLe16(b, ri.columns[i].column);
                // With stored slot flags, every slot, used or not, gets its stored byte. Otherwise
                // used slots get 1 for ascending or 0 for descending, and unused ones get
                // unusedSlotFlag.
                appendU8(b, ri.slotFlags ? (*ri.slotFlags)[i] : ri.columns[i].ascending ? 1 : 0);
            } else {
                appendLe16(b, 0xFFFF);
                appendU8(b, ri.slotFlags ? (*ri.slotFlags)[i] : ri.unusedSlotFlag);
            }
        }
        appendLe32(b, ri.usageMap);
        appendLe32(b, ri.rootPage);
        appendLe32(b, ri.unknown42);
        appendU8(b, ri.flags);
        b.insert(b.end(), ri.tail.begin(), ri.tail.end());
    }
    for (const auto& li : layout.logicalIndexes) {
        appendLe32(b, li.word0);
        appendLe32(b, li.number);
        appendLe32(b, li.realIndex);
        appendU8(b, li.relatedTableType);
        appendLe32(b, li.relatedIndex);
        appendLe32(b, li.relatedTablePage);
        appendU8(b, li.cascadeBytes[0]);
        appendU8(b, li.cascadeBytes[1]);
        appendU8(b, li.kind);
        appendLe32(b, li.word24);
    }
    for (const auto& li : layout.logicalIndexes) appendName(b, li.name);
    for (const auto& lv : layout.longValueMaps) {
        appendLe16(b, lv.column);
        appendLe32(b, lv.owned);
        appendLe32(b, lv.free);
    }
    appendLe16(b, 0xFFFF);
    // The total length goes in last, once every section is appended. Offsets 2..7 stay zero here,
    // and layoutTableDefinition fills offsets 2 and 4 per page.
    putLe32(&b[8], static_cast<std::uint32_t>(b.size()));
    return b;
}

TableDef parseTableDefinition(const Bytes& b, std::uint32_t firstPage) {
    // The reader's checked parse, then the bytes it has no use for, which
    // the writer keeps so that encoding gives the stored bytes again.
    const TableDefinition d = TableDefinition::parse(b, firstPage);
    TableDef t;
    t.rowCount = d.rowCount;
    t.autoNumber = d.autoNumber;
    t.word12 = le32(&b[12]);
    std::memcpy(t.header24, &b[24], 16);
    t.tableType = d.tableType;
    t.maxColumns = d.maxColumns;
    t.varColumns = d.varColumns;
    t.ownedMap = d.ownedPagesMap;
    t.freeMap = d.freeSpaceMap;
    for (const IndexData& x : d.indexData) {
        RealIndexDef ri;
        for (const auto& ic : x.columns) ri.columns.push_back({ic.columnNumber, ic.ascending});
        ri.usageMap = x.usageMap;
        ri.rootPage = x.rootPage;
        ri.flags = x.flags;
        // Counter words 0 and 2 come raw from the bytes at counterOffset, while word 1 takes the
        // reader's uniqueEntries.
        ri.rowsCounter = le32(&b[x.counterOffset]);
        ri.uniqueCount = x.uniqueEntries;
        ri.counterWord2 = le32(&b[x.counterOffset + 8]);
        const std::uint8_t* def = &b[x.definitionOffset];
        ri.word0 = le32(def);
        // A parsed definition always gets slotFlags, so re-encoding writes each slot's stored flag
        // byte instead of deriving it.
        ri.slotFlags.emplace();
        for (std::size_t i = 0; i < tdef::kIndexColumnSlots; ++i) {
            const std::uint8_t* slot = def + tdef::kRealColumns + 3 * i;
            (*ri.slotFlags)[i] = slot[2];
            // Where several unused slots hold different flags, the last one read is kept. The
            // encoder uses it only if slotFlags is later cleared.
            if (le16(slot) == 0xFFFF) ri.unusedSlotFlag = slot[2];
        }
        ri.unknown42 = le32(def + 42);
        std::memcpy(ri.tail.data(), def + tdef::kRealFlags + 1, ri.tail.size());
        t.realIndexes.push_back(std::move(ri));
    }
    // The reader sorts columns by number; the writer keeps descriptor order.
    std::vector<const Column*> inOrder;
    for (const Column& c : d.columns) inOrder.push_back(&c);
    std::sort(inOrder.begin(), inOrder.end(), [](const Column* x, const Column* y) { return x->descriptorOffset < y->descriptorOffset; });
    for (const Column* c : inOrder) {
        const std::uint8_t* desc = &b[c->descriptorOffset];
        ColumnDef cs;
        cs.name = c->name;
        cs.type = c->type;
        cs.number = c->number;
        cs.varIndex = c->varIndex;
        // position, sortOrder, word1 and word17 come from the descriptor bytes. The other fields
        // come from the reader's model.
        cs.position = le16(desc + 9);
        cs.sortOrder = le32(desc + tdef::kColSortOrder);
        cs.flags = c->flags;
        cs.extraFlags = c->extraFlags;
        cs.fixedOffset = c->fixedOffset;
        cs.length = c->length;
        cs.word1 = le32(desc + 1);
        cs.word17 = le32(desc + 17);
        t.columns.push_back(std::move(cs));
    }
    for (const Index& x : d.indexes) {
        const std::uint8_t* def = &b[x.definitionOffset];
        LogicalIndexDef li;
        li.name = x.name;
        li.number = x.number;
        li.realIndex = x.dataNumber;
        // The foreign-key fields (offsets 0..3 and 12..22) and word24 are read raw from each
        // logical definition, which keeps the reader's order.
        li.word0 = le32(def);
        li.relatedTableType = def[12];
        li.relatedIndex = le32(def + 13);
        li.relatedTablePage = le32(def + 17);
        li.cascadeBytes[0] = def[21];
        li.cascadeBytes[1] = def[22];
        li.kind = x.indexType;
        li.word24 = le32(def + 24);
        t.logicalIndexes.push_back(std::move(li));
    }
    for (const auto& lv : d.longValueMaps) t.longValueMaps.push_back({lv.columnNumber, lv.ownedPages, lv.freeSpace});
    return t;
}

// The first page takes kPageSize bytes and each later one kPageSize - 8, rounded up. A length of
// exactly kPageSize + (kPageSize - 8) needs 2 pages, and one byte more needs 3.
std::size_t tdefPageCount(std::size_t length) {
    if (length <= kPageSize) return 1;
    return 1 + (length - kPageSize + (kPageSize - 8) - 1) / (kPageSize - 8);
}

// Throws unless pages holds exactly the needed count. The first page receives the definition's own
// first bytes, 8-byte header included. Later pages get 0x02 0x01 at offsets 0..1 and their data
// from offset 8.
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
        // Offset 4 chains to the next page number, with 0 on the last page. pages[0] serves only
        // the count check.
        putLe32(&page[4], i + 1 < pages.size() ? pages[i + 1] : 0);
        out.push_back(std::move(page));
    }
    // Offset 2 gets the page's free bytes: kPageSize minus the carried data and 8 bytes of
    // overhead, or 16 on later pages, never below 0. A 500-byte single-page definition gets
    // kPageSize - 508.
    std::size_t remaining = def.size();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t carried = std::min(remaining, i == 0 ? kPageSize : kPageSize - 8);
        remaining -= carried;
        const std::size_t used = (i == 0 ? carried : carried + 8) + 8;
        putLe16(&out[i][2], static_cast<std::uint32_t>(used >= kPageSize ? 0 : kPageSize - used));
    }
    return out;
}

}  // namespace tolvane::jet::write
