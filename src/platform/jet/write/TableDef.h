#pragma once
// A table definition as the writer holds it: the reader's model
// (TableDefinition, whose checked parse it goes through) in descriptor order,
// plus every byte the reader has no use for. encodeTableDefinition() turns it
// into the definition bytes and parseTableDefinition() reads them back; the
// two are exact inverses (encoding a parsed definition gives its bytes again
// from offset 8 on; bytes 0..7 belong to the page).
#include "platform/jet/format/Format.h"
#include "platform/jet/write/Bytes.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::jet::write {

struct ColumnDef {
    std::string name;
    std::uint8_t type = 0;
    std::uint16_t number = 0;
    std::uint16_t varIndex = 0;
    std::uint16_t position = 0;  // descriptor offset 9
    std::uint32_t sortOrder = 0x409;  // LCID (2 bytes), 0, sort version
    std::uint8_t flags = 0;
    std::uint8_t extraFlags = 0;
    std::uint16_t fixedOffset = 0;
    std::uint16_t length = 0;
    std::uint32_t word1 = tdef::kTableMagic;  // descriptor offsets 1..4, kept as stored
    std::uint32_t word17 = 0;                 // descriptor offsets 17..20, kept as stored

    bool fixed() const { return flags & column_flag::kFixed; }
    ColumnType columnType() const { return static_cast<ColumnType>(type); }
    bool boolean() const { return columnType() == ColumnType::Boolean; }
    bool longValue() const { return columnType() == ColumnType::Memo || columnType() == ColumnType::Ole; }
};

struct IndexColumn {
    std::uint16_t column = 0;
    bool ascending = true;
};

struct RealIndexDef {
    std::vector<IndexColumn> columns;
    std::uint32_t usageMap = 0;  // row pointer of its owned-pages map
    std::uint32_t rootPage = 0;
    std::uint8_t flags = index_flag::kJet4;
    std::uint32_t rowsCounter = 0;    // counter block word 0
    std::uint32_t uniqueCount = 0;    // counter block word 1
    std::uint32_t unknown42 = 0;
    std::uint8_t unusedSlotFlag = 0;  // flag byte written in unused column slots
    std::uint32_t word0 = tdef::kRealIndexMagic;  // offsets 0..3, kept as stored
    std::uint32_t counterWord2 = 0;   // counter block word 2, kept as stored
    std::array<std::uint8_t, 5> tail{};  // offsets 47..51, kept as stored
    // The flag byte of each of the 10 column slots as a file stored it
    // (other writers leave anything in unused slots); without it the slots
    // get 1/0 for ascending/descending and unusedSlotFlag.
    std::optional<std::array<std::uint8_t, tdef::kIndexColumnSlots>> slotFlags;
};

struct LogicalIndexDef {
    std::string name;
    std::uint32_t number = 0;
    std::uint32_t realIndex = 0;
    std::uint8_t cascadeBytes[2] = {0, 0};  // offsets 21, 22
    std::uint8_t kind = 0;                  // 1 primary key, 2 foreign key, 0 other
    // The fields of a foreign key (offsets 0..3 and 12..20) and offsets
    // 24..27, kept as stored.
    std::uint32_t word0 = tdef::kTableMagic;
    std::uint8_t relatedTableType = 0;
    std::uint32_t relatedIndex = 0xFFFFFFFF;
    std::uint32_t relatedTablePage = 0;
    std::uint32_t word24 = 0;
};

struct LongValueMaps {
    std::uint16_t column = 0;
    std::uint32_t owned = 0;
    std::uint32_t free = 0;
};

struct TableDef {
    std::uint32_t rowCount = 0;
    std::uint32_t autoNumber = 0;      // last value handed out
    std::uint32_t word12 = tdef::kTableMagic;  // TDEF offsets 12..15, kept as stored
    std::uint8_t header24[16] = {1};   // TDEF offsets 24..39
    std::uint8_t tableType = 0x4E;     // 0x4E user, 0x53 system
    std::uint16_t maxColumns = 0;
    // The variable-column count as a file stored it (some files count one
    // more than their descriptors show); without it, the descriptors' count.
    std::optional<std::uint16_t> varColumns;
    std::vector<ColumnDef> columns;   // in descriptor order
    std::vector<RealIndexDef> realIndexes;
    std::vector<LogicalIndexDef> logicalIndexes;  // in stored order
    std::uint32_t ownedMap = 0;        // row pointers
    std::uint32_t freeMap = 0;
    std::vector<LongValueMaps> longValueMaps;

    const ColumnDef* column(const std::string& name) const;
    const ColumnDef* columnByNumber(std::uint16_t number) const;
    std::size_t variableColumnCount() const;
    std::size_t fixedAreaLength() const;
};

// Offsets inside the first TDEF page that change as rows come and go.

Bytes encodeTableDefinition(const TableDef& layout);  // the definition stream, 8-byte header included
// Through the reader's checked parse (TableDefinition::parse); `firstPage`
// names the definition in errors.
TableDef parseTableDefinition(const Bytes& definition, std::uint32_t firstPage = 0);

// Splits a definition into TDEF pages: the first page whole, each further page
// carrying the next bytes from its offset 8. `pages` are the page numbers to
// use, one per page needed (tdefPageCount() tells how many).
std::size_t tdefPageCount(std::size_t definitionLength);
std::vector<Bytes> layoutTableDefinition(const Bytes& definition, const std::vector<std::uint32_t>& pages);

}  // namespace tolvane::jet::write
