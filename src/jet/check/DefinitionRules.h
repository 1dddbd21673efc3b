#pragma once
// The rules a table definition must keep beyond decoding, for the writer
// builds rows and index keys from it and readers look indexes up by name:
// column numbers and variable indexes within the counts the definition
// gives and each taken once; fixed columns of a fixed-size type as long as
// that size, none overlapping another in the rows' fixed area; a row of
// empty values that fits a data page; index
// columns that are columns of the table; logical indexes that name a real
// index; a stored length its pages hold whole.
#include <string>

#include "jet/cache/PageSource.h"
#include "jet/check/Problems.h"
#include "jet/read/TableDefinition.h"

namespace tolvane::jet::check {

// Adds a problem (for `where`, "table Hash") for each broken rule.
void checkDefinitionRules(PageSource& pager, const TableDefinition& def, const std::string& where, Problems& problems);

}  // namespace tolvane::jet::check
