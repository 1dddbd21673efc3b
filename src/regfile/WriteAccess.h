#pragma once
// The write-access test that append, add and delete run before they touch a
// file: open it for reading and writing without creating it, close it again.
// The path is used as it stands; no 8-bit conversion takes place, so paths
// with characters outside the ANSI code page are tested as themselves.
#include <QString>

namespace tolvane::regfile {

// False for an empty path, a missing file, a folder, a read-only or immutable
// file, or one the process has no right to write.
bool canOpenForWriting(const QString& path);

}  // namespace tolvane::regfile
