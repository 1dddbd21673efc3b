#pragma once
// New databases, built page by page in memory.
#include "jet/write/Bytes.h"

namespace tolvane::jet::write {

// A new, empty Access 2000 database with Access's system tables and rows,
// laid out on the pages where Access puts them (24 pages).
Bytes newAccessDatabase();

// The same with the user table Hash (pages 24-27):
//   ID          Long Integer, AutoNumber; primary key "PrimaryKey" and a
//               second, ordinary index "ID" on it
//   SerialHash  Text(255), not required, zero length allowed, Unicode
//               compression, General sort order (1033), no index
// no rows, AutoNumber not yet used. The bytes are always the same.
Bytes newRegistrationDatabase();

}  // namespace tolvane::jet::write
