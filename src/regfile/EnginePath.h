#pragma once
// A path as the Jet 4 engine takes it: the file system's own bytes for the
// text (platform/NativePath.h), with no trip through the 8-bit code page.
#include <QString>
#include <filesystem>
#include <string>

#include "platform/NativePath.h"

namespace tolvane::regfile {

inline std::string enginePath(const QString& path) { return platform::nativePathString(path); }

}  // namespace tolvane::regfile
