#pragma once
// New databases, built page by page in memory.
#include <string>

#include "jet/format/Coding.h"
#include "jet/format/TableDefinition.h"

namespace tolvane::jet::write {

// A user table for a new database, with no rows: its columns, indexes and
// flags as `definition` gives them; its pages are the creator's (the
// definition on page 24, its usage maps on page 25, an empty leaf per index
// from page 26), whatever page fields `definition` holds.
struct NewTable {
    std::string name;
    TableDefinition definition;
    double created = 0;  // the catalog's creation and change dates (an OLE date)
    Bytes properties;    // the table's property blob (its LvProp), or none
};

// A new, empty Access 2000 database with Access's system tables and rows,
// laid out on the pages where Access puts them (24 pages).
Bytes newAccessDatabase();
// The same with one user table. The bytes depend only on `table`.
Bytes newAccessDatabase(const NewTable& table);

// The property blob Access keeps for a table with one text column
// `column`: its Required, AllowZeroLength and UnicodeCompression settings.
Bytes textColumnProperties(const std::string& column, bool required, bool allowZeroLength, bool compressed);

}  // namespace tolvane::jet::write
