#pragma once
// The export builds written straight to a file or stream, without the window:
// the bytes are exactly those that "Save as..." writes after the same build
// (tolvane-cli uses these). Lines are formed in Windows-1252 and written in
// large blocks, so memory stays small whatever the grid's size.
#include <span>

#include "keylist/KeyGrid.h"
#include "keylist/SqlScript.h"
#include "keylist/TextFileSaver.h"

namespace tolvane::keylist {

void writePlainTextExport(const KeyGrid& grid, TextFileWriter& out);
// The plain-text export of the data rows `rows` alone, in the order given.
void writePlainTextExport(const KeyGrid& grid, std::span<const int> rows, TextFileWriter& out);
void writeSqlScriptExport(const KeyGrid& grid, const SqlScriptOptions& options, TextFileWriter& out);

}  // namespace tolvane::keylist
