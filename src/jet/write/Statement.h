#pragma once
// The one statement form the engine executes, for the registration-file
// store's connection.
#include <string>

#include "jet/write/DatabaseWriter.h"

namespace tolvane::jet {

// Executes one statement of the form
//   INSERT INTO table (column, ...) VALUES ('text', ...)[;]
// (keywords in any case, names optionally in [brackets], '' inside a literal
// for one quote). Anything else is refused with an Error and changes nothing.
void executeStatement(DatabaseWriter& db, const std::string& sql);

}  // namespace tolvane::jet
