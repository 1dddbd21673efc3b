#pragma once
// What the writer relies on in an existing file, checked through the
// reader's decoding before a byte of the file changes.
#include <string>

#include "jet/file/File.h"

namespace tolvane::jet::write {

// Checks page 0, the catalog, and for the catalog and every user table its
// definition chain (and that it decodes the table's first row), its usage maps (every page they name lies inside the
// file), and the root page of every index (an index page of that table).
// Page 1's global map must be a well-formed map row. The usage maps of the
// other tables (system ones too) and the memo and OLE values of the catalog
// must name no page past the end of the file, which an append would take
// again. Raises tolvane::jet::Error saying what is wrong with the file. Reads
// through `env`, the writer's.
void checkBeforeChanging(const std::string& path, file::Env& env);

}  // namespace tolvane::jet::write
