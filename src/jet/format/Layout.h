#pragma once
// The fixed numbers of the Jet 4 file format: page size, page types, and the
// offsets of fields in the header page, table definitions, data pages, index
// pages and usage maps. docs/jet4.md describes them.
#include <cstddef>
#include <cstdint>

namespace tolvane::jet {

inline constexpr std::size_t kPageSize = 4096;

// --- page types (byte 0 of every page) -----------------------------------
namespace page_type {
inline constexpr uint8_t kDatabaseDefinition = 0x00;
inline constexpr uint8_t kData = 0x01;
inline constexpr uint8_t kTableDefinition = 0x02;
inline constexpr uint8_t kIndexNode = 0x03;
inline constexpr uint8_t kIndexLeaf = 0x04;
inline constexpr uint8_t kUsageBitmap = 0x05;
}  // namespace page_type

// Fixed pages.
inline constexpr uint32_t kHeaderPage = 0;
inline constexpr uint32_t kGlobalUsageMapPage = 1;
inline constexpr uint32_t kCatalogDefinitionPage = 2;

// --- page 0: database definition -----------------------------------------
namespace header {
// The format's name at byte 4, NUL-terminated. The readers we know take
// page 0 by its first bytes and version alone; our writer also wants the
// name, and the check reports a page 0 without it.
inline constexpr std::size_t kFormatNameAt = 4;
inline constexpr char kFormatName[] = "Standard Jet DB";
bool holdsFormatName(const uint8_t* page0);
inline constexpr std::size_t kVersion = 0x14;        // 0x01 = Jet 4
inline constexpr uint8_t kJet4 = 0x01;
inline constexpr std::size_t kMaskStart = 0x18;      // 128 bytes XOR-ed with kMask
inline constexpr std::size_t kMaskLength = 128;
inline constexpr std::size_t kCodePage = 0x3C;       // inside the masked range
inline constexpr std::size_t kDatabaseKey = 0x3E;    // non-zero = RC4-encrypted pages
inline constexpr std::size_t kSortOrder = 0x6E;      // LCID (2 bytes), 0, sort version
inline constexpr std::size_t kCreationDate = 0x72;   // OLE date double
extern const uint8_t kMask[kMaskLength];
}  // namespace header

// --- table definition (TDEF) header --------------------------------------
namespace tdef {
inline constexpr std::size_t kNextPage = 4;
inline constexpr std::size_t kLength = 8;            // bytes of the whole definition
inline constexpr std::size_t kRowCount = 16;
inline constexpr std::size_t kAutoNumber = 20;       // last value handed out
inline constexpr std::size_t kTableType = 40;        // 0x4E user, 0x53 system
inline constexpr std::size_t kMaxColumns = 41;
inline constexpr std::size_t kVarColumns = 43;
inline constexpr std::size_t kColumns = 45;
inline constexpr std::size_t kLogicalIndexes = 47;
inline constexpr std::size_t kRealIndexes = 51;
inline constexpr std::size_t kOwnedPagesMap = 55;
inline constexpr std::size_t kFreeSpaceMap = 59;
inline constexpr std::size_t kVariablePart = 63;
inline constexpr std::size_t kContinuationHeader = 8;  // header bytes skipped on further pages
inline constexpr std::size_t kRealIndexCounters = kVariablePart;  // one counter block per real index
inline constexpr uint32_t kTableMagic = 1625;         // a constant the format stores in a definition
inline constexpr uint32_t kRealIndexMagic = 1923;     // likewise, in every real index definition

inline constexpr std::size_t kRealIndexCounterSize = 12;  // unknown, unique entries, 0
inline constexpr std::size_t kColumnSize = 25;
inline constexpr std::size_t kRealIndexSize = 52;
inline constexpr std::size_t kLogicalIndexSize = 28;
inline constexpr std::size_t kIndexColumnSlots = 10;

// Column descriptor fields.
inline constexpr std::size_t kColType = 0;
inline constexpr std::size_t kColNumber = 5;
inline constexpr std::size_t kColVarIndex = 7;
inline constexpr std::size_t kColSortOrder = 11;      // text: LCID, 0, version; numeric: precision, scale
inline constexpr std::size_t kColFlags = 15;
inline constexpr std::size_t kColExtraFlags = 16;
inline constexpr std::size_t kColFixedOffset = 21;
inline constexpr std::size_t kColLength = 23;

// Real index fields.
inline constexpr std::size_t kRealColumns = 4;
inline constexpr std::size_t kRealUsageMap = 34;
inline constexpr std::size_t kRealRootPage = 38;
inline constexpr std::size_t kRealFlags = 46;

// Logical index fields.
inline constexpr std::size_t kLogicalNumber = 4;
inline constexpr std::size_t kLogicalRealNumber = 8;
inline constexpr std::size_t kLogicalType = 23;       // 0x01 primary key, 0x02 foreign key
}  // namespace tdef

namespace column_flag {
inline constexpr uint8_t kFixed = 0x01;
inline constexpr uint8_t kUpdatable = 0x02;
inline constexpr uint8_t kAutoNumber = 0x04;
inline constexpr uint8_t kGuidAutoNumber = 0x40;
inline constexpr uint8_t kHyperlink = 0x80;
inline constexpr uint8_t kExtraCompressed = 0x01;    // in the extra-flags byte
}  // namespace column_flag

namespace index_flag {
inline constexpr uint8_t kUnique = 0x01;
inline constexpr uint8_t kIgnoreNulls = 0x02;
inline constexpr uint8_t kRequired = 0x08;
inline constexpr uint8_t kJet4 = 0x80;               // set on every index of a Jet 4 file
}  // namespace index_flag

// --- data pages -------------------------------------------------------------
namespace data_page {
inline constexpr std::size_t kFreeSpace = 2;
inline constexpr std::size_t kOwner = 4;             // TDEF page, or "LVAL" on long-value pages
inline constexpr std::size_t kRowCount = 12;
inline constexpr std::size_t kRowTable = 14;
inline constexpr uint16_t kDeleted = 0x8000;         // deleted, or target of an overflow pointer
inline constexpr uint16_t kOverflow = 0x4000;        // body is only a pointer to the real row
inline constexpr uint16_t kOffsetMask = 0x1FFF;
inline constexpr uint32_t kLongValueOwner = 0x4C41564C;  // "LVAL" read little-endian
inline constexpr std::size_t kMaxRows = 255;
inline constexpr std::size_t kMaxRowLength = 4060;   // a row that fits an empty page with its slot
}  // namespace data_page

// --- index pages --------------------------------------------------------------
namespace index_page {
inline constexpr std::size_t kFreeSpace = 2;
inline constexpr std::size_t kOwner = 4;
inline constexpr std::size_t kPrevPage = 12;
inline constexpr std::size_t kNextPage = 16;
inline constexpr std::size_t kTailPage = 20;
inline constexpr std::size_t kPrefixLength = 24;
inline constexpr std::size_t kEntryBitmap = 27;
inline constexpr std::size_t kEntryBitmapLength = 453;
inline constexpr std::size_t kEntries = 0x1E0;
inline constexpr std::size_t kMaxEntryBytes = kPageSize - kEntries;  // 3616
}  // namespace index_page

// --- usage maps -----------------------------------------------------------------
namespace usage_map {
inline constexpr uint8_t kInline = 0x00;
inline constexpr uint8_t kReference = 0x01;
inline constexpr std::size_t kInlineBitmap = 5;      // after type byte and 4-byte start page
inline constexpr std::size_t kBitmapPageData = 4;    // bitmap offset on a 0x05 page
inline constexpr uint32_t kPagesPerBitmapPage = (kPageSize - kBitmapPageData) * 8;  // 32736
}  // namespace usage_map

// Catalog (MSysObjects) ids.
namespace catalog {
inline constexpr uint32_t kTablesContainerId = 0x0F000001;
inline constexpr int16_t kTypeTable = 1;
inline constexpr uint32_t kSystemFlags = 0x80000002;
}  // namespace catalog

}  // namespace tolvane::jet
