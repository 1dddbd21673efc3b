#pragma once
// A table definition as the writer holds it: every field of the TDEF that the
// writer produces or changes. encodeTableDefinition() turns it into the
// definition bytes and parseTableDefinition() reads them back, so the two are
// exact inverses for everything listed here.
#include "platform/jet/write/Bytes.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvane::jet::write {

enum ColumnType : std::uint8_t {
    kBoolean = 0x01, kByte = 0x02, kInteger = 0x03, kLong = 0x04, kCurrency = 0x05, kSingle = 0x06,
    kDouble = 0x07, kDateTime = 0x08, kBinary = 0x09, kText = 0x0A, kOle = 0x0B, kMemo = 0x0C,
    kGuid = 0x0F, kNumeric = 0x10, kFixedBinary = 0x11,
};

inline constexpr std::uint8_t kColumnFixed = 0x01;
inline constexpr std::uint8_t kColumnUpdatable = 0x02;
inline constexpr std::uint8_t kColumnAutoNumber = 0x04;
inline constexpr std::uint8_t kColumnCompressedUnicode = 0x01;  // extra flags

inline constexpr std::uint8_t kIndexUnique = 0x01;
inline constexpr std::uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr std::uint8_t kIndexRequired = 0x08;
inline constexpr std::uint8_t kIndexModern = 0x80;  // set on every index of a Jet 4 file

inline constexpr std::uint32_t kTableMagic = 1625;
inline constexpr std::uint32_t kRealIndexMagic = 1923;

struct ColumnSpec {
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

    bool fixed() const { return flags & kColumnFixed; }
    bool boolean() const { return type == kBoolean; }
    bool longValue() const { return type == kMemo || type == kOle; }
};

struct IndexColumn {
    std::uint16_t column = 0;
    bool ascending = true;
};

struct RealIndexSpec {
    std::vector<IndexColumn> columns;
    std::uint32_t usageMap = 0;  // row pointer of its owned-pages map
    std::uint32_t rootPage = 0;
    std::uint8_t flags = kIndexModern;
    std::uint32_t rowsCounter = 0;    // counter block word 0
    std::uint32_t uniqueCount = 0;    // counter block word 1
    std::uint32_t unknown42 = 0;
    std::uint8_t unusedSlotFlag = 0;  // flag byte written in unused column slots
};

struct LogicalIndexSpec {
    std::string name;
    std::uint32_t number = 0;
    std::uint32_t realIndex = 0;
    std::uint8_t cascadeBytes[2] = {0, 0};  // offsets 21, 22
    std::uint8_t kind = 0;                  // 1 primary key, 2 foreign key, 0 other
};

struct LongValueMaps {
    std::uint16_t column = 0;
    std::uint32_t owned = 0;
    std::uint32_t free = 0;
};

struct TableSpec {
    std::uint32_t rowCount = 0;
    std::uint32_t autoNumber = 0;      // last value handed out
    std::uint8_t header24[16] = {1};   // TDEF offsets 24..39
    std::uint8_t tableType = 0x4E;     // 0x4E user, 0x53 system
    std::uint16_t maxColumns = 0;
    std::vector<ColumnSpec> columns;   // in descriptor order
    std::vector<RealIndexSpec> realIndexes;
    std::vector<LogicalIndexSpec> logicalIndexes;  // in stored order
    std::uint32_t ownedMap = 0;        // row pointers
    std::uint32_t freeMap = 0;
    std::vector<LongValueMaps> longValueMaps;

    const ColumnSpec* column(const std::string& name) const;
    const ColumnSpec* columnByNumber(std::uint16_t number) const;
    std::size_t variableColumnCount() const;
    std::size_t fixedAreaLength() const;
};

// Offsets inside the first TDEF page that change as rows come and go.
inline constexpr std::size_t kTdefRowCount = 16;
inline constexpr std::size_t kTdefAutoNumber = 20;
inline constexpr std::size_t kTdefIndexCounters = 63;  // 12 bytes per real index

Bytes encodeTableDefinition(const TableSpec& layout);  // the definition stream, 8-byte header included
TableSpec parseTableDefinition(const Bytes& definition);

// Splits a definition into TDEF pages: the first page whole, each further page
// carrying the next bytes from its offset 8. `pages` are the page numbers to
// use, one per page needed (tdefPageCount() tells how many).
std::size_t tdefPageCount(std::size_t definitionLength);
std::vector<Bytes> layoutTableDefinition(const Bytes& definition, const std::vector<std::uint32_t>& pages);

}  // namespace tolvane::jet::write
