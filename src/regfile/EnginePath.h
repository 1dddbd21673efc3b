#pragma once
// A path as the Jet 4 engine takes it: the file system's own name, with no
// trip through the 8-bit code page (the bytes on POSIX, the UTF-16 on
// Windows; platform/NativePath.h and jet/file/PathText.h).
#include <QString>
#include <filesystem>

#include "jet/file/PathText.h"
#include "platform/NativePath.h"

namespace tolvane::regfile {

inline std::filesystem::path enginePath(const QString& path) {
    return jet::file::pathFromText(platform::nativePathString(path));
}

}  // namespace tolvane::regfile
