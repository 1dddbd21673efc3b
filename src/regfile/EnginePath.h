#pragma once
// A path as the Jet 4 engine takes it: the file system's own encoding of the
// text, with no trip through the 8-bit code page.
#include <QFile>
#include <QString>
#include <filesystem>
#include <string>

namespace tolvane::regfile {

inline std::string enginePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace tolvane::regfile
