#pragma once
// Writing the empty registration file that the program carries.
#include <QString>

namespace tolvane::regfile {

// Creates the file at `path` (replacing one that is still there) and writes
// the template's bytes unchanged in one piece. Raises tolvane::Error naming
// the path when the file cannot be created or written.
void writeTemplate(const QString& path);

}  // namespace tolvane::regfile
