#pragma once
// TableDefinition: a parsed table definition (TDEF), including definitions
// that continue on further pages.
//
// The definition is read into one byte stream: the first page whole, then
// bytes 8.. of every continuation page; offsets of fields are offsets into
// that stream. Columns are sorted by column number; real ("index data") and
// logical indexes keep their stored order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/jet/format/Format.h"
#include "platform/jet/cache/Pager.h"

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
    uint16_t sortLocale = 0;      // text and memo: LCID (1033 = General)
    uint8_t sortVersion = 0;      // text and memo: 0 = General legacy
    uint8_t precision = 0;        // numeric
    uint8_t scale = 0;            // numeric
    std::size_t descriptorOffset = 0;  // of its 25-byte descriptor in the definition

    ColumnType columnType() const { return static_cast<ColumnType>(type); }
    bool isFixed() const { return (flags & column_flag::kFixed) != 0; }
    bool isAutoNumber() const { return (flags & column_flag::kAutoNumber) != 0; }
    bool isGuidAutoNumber() const { return (flags & column_flag::kGuidAutoNumber) != 0; }
    bool isCompressed() const { return (extraFlags & column_flag::kExtraCompressed) != 0; }
    bool isLongValue() const { return type == uint8_t(ColumnType::Memo) || type == uint8_t(ColumnType::Ole); }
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
    uint8_t flags = 0;                    // index_flag
    uint32_t uniqueEntries = 0;           // distinct keys added (never decremented)
    std::size_t counterOffset = 0;        // of its 12-byte counter block; unique count at +4
    std::size_t definitionOffset = 0;     // of its 52-byte definition
    std::size_t rootPageOffset() const { return definitionOffset + tdef::kRealRootPage; }
    std::size_t usageMapOffset() const { return definitionOffset + tdef::kRealUsageMap; }
    std::size_t uniqueEntriesOffset() const { return counterOffset + 4; }
    bool isUnique() const { return (flags & index_flag::kUnique) != 0; }
    bool ignoresNulls() const { return (flags & index_flag::kIgnoreNulls) != 0; }
    bool isRequired() const { return (flags & index_flag::kRequired) != 0; }
};

// A logical index: a name over a real index.
struct Index {
    std::string name;
    uint32_t number = 0;
    uint32_t dataNumber = 0;              // which real index backs it
    uint8_t indexType = 0;                // 0x01 primary key, 0x02 foreign key
    std::size_t definitionOffset = 0;     // of its 28-byte definition
    bool isPrimaryKey() const { return indexType == 0x01; }
    bool isForeignKey() const { return indexType == 0x02; }
};

// The two usage maps of one memo/OLE column (its long-value pages).
struct LongValueMaps {
    uint16_t columnNumber = 0;
    uint32_t ownedPages = 0;              // row pointers
    uint32_t freeSpace = 0;
    std::size_t offset = 0;               // of the 10-byte entry; owned at +2, free at +6
};

class TableDefinition {
public:
    // Reads the definition that starts on `firstPage`. Throws Error naming the
    // page when it is not a table definition or is malformed.
    static TableDefinition read(Pager& pager, uint32_t firstPage);
    // Parses definition bytes already joined (the writer's page cache reads
    // the chain); `firstPage` names the definition in errors.
    static TableDefinition parse(std::vector<uint8_t> bytes, uint32_t firstPage);

    uint32_t firstPage() const { return pages_.front(); }
    const std::vector<uint32_t>& pages() const { return pages_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // Header fields (offsets are the tdef:: constants).
    uint32_t rowCount = 0;
    uint32_t autoNumber = 0;              // last AutoNumber handed out
    uint8_t tableType = 0;                // 0x4E user, 0x53 system
    uint16_t maxColumns = 0;              // highest column number + 1
    uint16_t varColumns = 0;
    uint32_t ownedPagesMap = 0;           // row pointers
    uint32_t freeSpaceMap = 0;

    std::vector<Column> columns;          // by column number
    std::vector<IndexData> indexData;     // by stored position = number
    std::vector<Index> indexes;           // stored order
    std::vector<LongValueMaps> longValueMaps;

    const Column* column(const std::string& name) const;          // nullptr if none
    const Column* columnByNumber(uint16_t number) const;          // nullptr if none
    const Index* index(const std::string& name) const;            // nullptr if none
    const IndexData& dataOf(const Index& index) const;            // throws if out of range

private:
    void parse();
    std::string what() const;

    std::vector<uint32_t> pages_;
    std::vector<uint8_t> bytes_;
};

}  // namespace tolvane::jet
