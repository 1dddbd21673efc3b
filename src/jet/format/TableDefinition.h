#pragma once
// A table definition (TDEF), one model for reading and writing.
//
// parse() reads the definition's byte stream (its pages joined, see
// DefinitionChain.h) with every field checked against the stream's length;
// encode() gives the stream back. The two are exact inverses: encoding a
// parsed definition gives its bytes again from offset 8 on (bytes 0..7
// belong to the page). So the model keeps, beside what the engine uses,
// every byte it has no use for ("kept as stored").
//
// Columns are in column-number order (the order rows and readers list them
// in); descriptorOffset remembers the stored descriptor order, which encode()
// keeps (columns made here, offset 0, go in the order given). Real ("index
// data") and logical indexes keep their stored order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/format/Coding.h"
#include "jet/format/ColumnType.h"
#include "jet/format/Layout.h"

namespace tolvane::jet {

struct Column {
    std::string name;
    uint8_t type = 0;             // ColumnType code
    uint16_t number = 0;          // bit in the null mask
    uint16_t varIndex = 0;        // slot in the row's variable offset table (variable columns)
    uint16_t fixedOffset = 0;     // offset in the row's fixed area (fixed columns)
    uint16_t length = 0;          // bytes (text: 2 x characters; memo/OLE: 0)
    uint8_t flags = 0;            // column_flag
    uint8_t extraFlags = 0;       // column_flag::kExtraCompressed
    // Descriptor offset 11: text and memo LCID (2 bytes), 0, sort version;
    // numeric precision, scale.
    uint32_t sortOrder = 0x409;
    uint16_t position = 0;                    // descriptor offset 9, kept as stored
    uint32_t word1 = tdef::kTableMagic;       // descriptor offsets 1..4, kept as stored
    uint32_t word17 = 0;                      // descriptor offsets 17..20, kept as stored
    std::size_t descriptorOffset = 0;         // of its 25-byte descriptor in the definition read

    ColumnType columnType() const { return static_cast<ColumnType>(type); }
    bool isFixed() const { return (flags & column_flag::kFixed) != 0; }
    bool isBoolean() const { return columnType() == ColumnType::Boolean; }
    bool isAutoNumber() const { return (flags & column_flag::kAutoNumber) != 0; }
    bool isGuidAutoNumber() const { return (flags & column_flag::kGuidAutoNumber) != 0; }
    bool isCompressed() const { return (extraFlags & column_flag::kExtraCompressed) != 0; }
    bool isLongValue() const { return columnType() == ColumnType::Memo || columnType() == ColumnType::Ole; }
    uint16_t sortLocale() const { return uint16_t(sortOrder & 0xFFFF); }  // 1033 = General
    uint8_t sortVersion() const { return uint8_t(sortOrder >> 24); }      // 0 = General legacy
    uint8_t precision() const { return uint8_t(sortOrder); }              // numeric
    uint8_t scale() const { return uint8_t(sortOrder >> 8); }             // numeric
};

struct IndexColumn {
    uint16_t columnNumber = 0;
    bool ascending = true;
};

// A real ("physical", "index data") index: the tree on disk.
struct IndexData {
    uint32_t number = 0;                  // position among the real indexes
    std::vector<IndexColumn> columns;
    uint32_t usageMap = 0;                // row pointer to its owned-pages map
    uint32_t rootPage = 0;                // first page of the tree ("first data page")
    uint8_t flags = index_flag::kJet4;    // index_flag
    uint32_t rowsCounter = 0;             // counter block word 0
    uint32_t uniqueEntries = 0;           // counter block word 1: distinct keys added (never decremented)
    uint32_t counterWord2 = 0;            // counter block word 2, kept as stored
    uint32_t word0 = tdef::kRealIndexMagic;  // definition offsets 0..3, kept as stored
    uint32_t unknown42 = 0;               // definition offsets 42..45, kept as stored
    std::array<uint8_t, 5> tail{};        // definition offsets 47..51, kept as stored
    uint8_t unusedSlotFlag = 0;           // flag byte of unused column slots in a definition made here
    // The flag byte of each of the 10 column slots as a file stored it
    // (other writers leave anything in unused slots); without it the slots
    // get 1/0 for ascending/descending and unusedSlotFlag.
    std::optional<std::array<uint8_t, tdef::kIndexColumnSlots>> slotFlags;
    std::size_t counterOffset = 0;        // of its 12-byte counter block in the definition read
    std::size_t definitionOffset = 0;     // of its 52-byte definition in the definition read

    std::size_t rootPageOffset() const { return definitionOffset + tdef::kRealRootPage; }
    bool isUnique() const { return (flags & index_flag::kUnique) != 0; }
    bool ignoresNulls() const { return (flags & index_flag::kIgnoreNulls) != 0; }
    bool isRequired() const { return (flags & index_flag::kRequired) != 0; }
};

// A logical index: a name over a real index.
struct Index {
    std::string name;
    uint32_t number = 0;
    uint32_t dataNumber = 0;              // which real index backs it
    uint8_t indexType = 0;                // 0x01 primary key, 0x02 foreign key, 0 other
    // A foreign key's fields (offsets 0..3 and 12..22) and offsets 24..27,
    // kept as stored.
    uint32_t word0 = tdef::kTableMagic;
    uint8_t relatedTableType = 0;
    uint32_t relatedIndex = 0xFFFFFFFF;
    uint32_t relatedTablePage = 0;
    uint8_t cascadeBytes[2] = {0, 0};
    uint32_t word24 = 0;
    std::size_t definitionOffset = 0;     // of its 28-byte definition in the definition read

    bool isPrimaryKey() const { return indexType == 0x01; }
    bool isForeignKey() const { return indexType == 0x02; }
};

// The two usage maps of one memo/OLE column (its long-value pages).
struct LongValueMaps {
    uint16_t columnNumber = 0;
    uint32_t ownedPages = 0;              // row pointers
    uint32_t freeSpace = 0;
};

struct TableDefinition {
    // Parses a definition's joined bytes; `firstPage` names it in errors.
    // Throws Error naming the page when the bytes are malformed.
    static TableDefinition parse(const Bytes& bytes, uint32_t firstPage);
    // The definition stream, its 8-byte page header included.
    Bytes encode() const;

    // The pages it was read from, first page first (empty for one made here).
    std::vector<uint32_t> pages;
    uint32_t firstPage() const { return pages.empty() ? 0 : pages.front(); }

    uint32_t rowCount = 0;
    uint32_t autoNumber = 0;              // last AutoNumber handed out
    uint8_t tableType = 0x4E;             // 0x4E user, 0x53 system
    uint16_t maxColumns = 0;              // highest column number + 1
    // As stored: some files count one more than their descriptors show (a
    // definition made here sets variableColumnCount()).
    uint16_t varColumns = 0;
    uint32_t ownedPagesMap = 0;           // row pointers
    uint32_t freeSpaceMap = 0;
    uint32_t word12 = tdef::kTableMagic;  // offsets 12..15, kept as stored
    uint8_t header24[16] = {1};           // offsets 24..39, kept as stored

    std::vector<Column> columns;          // by column number
    std::vector<IndexData> indexData;     // by stored position = number
    std::vector<Index> indexes;           // stored order
    std::vector<LongValueMaps> longValueMaps;

    const Column* column(const std::string& name) const;          // nullptr if none
    const Column* columnByNumber(uint16_t number) const;          // nullptr if none
    const Index* index(const std::string& name) const;            // nullptr if none
    const IndexData& dataOf(const Index& index) const;            // throws if out of range
    std::size_t variableColumnCount() const;                      // variable columns described
    std::size_t fixedAreaLength() const;                          // bytes of the rows' fixed area
    std::string what() const;  // "table definition at page N", for errors
};

}  // namespace tolvane::jet
