#pragma once
// The system tables of a new Access 2000 database and the rows Access puts
// into them. Definitions, owners, permission masks, property blobs and
// Access's own object storage are data: the values Access writes into every
// new database (its empty database's MSysObjects, MSysACEs, MSysQueries,
// MSysRelationships and MSysAccessObjects). DatabaseCreator lays them out.
#include "jet/format/TableDefinition.h"

namespace tolvane::jet::write {

// A memo/OLE value: stored in the row (at most 64 bytes) or as the whole
// of one row on an LVAL page.
struct LongValue {
    enum class Kind { Null, Inline, OnPage } kind = Kind::Null;
    Bytes data;
    std::uint32_t page = 0, row = 0;
    static LongValue inlined(const char* hexText);
    static LongValue onPage(std::uint32_t page, std::uint32_t row) { return {Kind::OnPage, {}, page, row}; }
};

struct CatalogRow {
    std::uint32_t id;
    std::uint32_t parentId;
    std::string name;
    std::int16_t type;
    double dateCreate, dateUpdate;
    Bytes owner;
    std::uint32_t flags;
    LongValue lvProp;
    LongValue lvExtra;
    CatalogRow(std::uint32_t i, std::uint32_t p, std::string n, std::int16_t t, double dc, double du, const char* ownerHex,
               std::uint32_t f, LongValue prop, LongValue extra);
};

struct AccessControlRow {
    std::uint32_t objectId;
    Bytes sid;
    std::uint32_t accessMask;
    bool inheritable;
    AccessControlRow(std::uint32_t o, const char* sidHex, std::uint32_t m, bool i);
    AccessControlRow(std::uint32_t o, Bytes s, std::uint32_t m, bool i) : objectId(o), sid(std::move(s)), accessMask(m), inheritable(i) {}
};

struct AccessObjectRow {
    std::int32_t id;
    Bytes data;  // trailing zeros left off; the column is 3992 bytes
    AccessObjectRow(std::int32_t i, const char* dataHex);
};

Bytes hex(const char* text);

// Definitions (page numbers of maps and index roots as Access places them).
TableDefinition catalogTable();         // MSysObjects, TDEF page 2
TableDefinition accessControlTable();   // MSysACEs, page 3
TableDefinition queriesTable();         // MSysQueries, page 4
TableDefinition relationshipsTable();   // MSysRelationships, page 5
TableDefinition accessObjectsTable();   // MSysAccessObjects, page 15

std::vector<CatalogRow> catalogRows();
std::vector<AccessControlRow> accessControlRows();
std::vector<AccessObjectRow> accessObjectRows();
std::vector<std::vector<Bytes>> longValuePages();  // LVAL pages 22 and 23, rows in order

// Page 0 of that database.
inline constexpr double kCreationDate = 38143.546523784724;
inline constexpr std::uint8_t kHeaderUnknown6A[4] = {0xAA, 0x21, 0x00, 0x00};

}  // namespace tolvane::jet::write
