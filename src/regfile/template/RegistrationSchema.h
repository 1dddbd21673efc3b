#pragma once
// The registration file's schema: its one table, Hash, as the engine is
// given it to lay out a new database.
//
//   ID          Long Integer, AutoNumber; primary key "PrimaryKey" and a
//               second, ordinary index "ID" on it
//   SerialHash  Text(255), not required, zero length allowed, Unicode
//               compression, General sort order (1033), no index
#include "jet/write/DatabaseCreator.h"

namespace tolvane::regfile {

jet::write::NewTable hashTable();

// The empty registration file: Hash with no rows, AutoNumber not yet used.
// The bytes are always the same (the template TEMPREGFILE is them).
jet::Bytes newRegistrationDatabase();

}  // namespace tolvane::regfile
