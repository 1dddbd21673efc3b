#pragma once
// File names as the system gives them. A POSIX file name is bytes, not text:
// QFile::encodeName/decodeName replace bytes that are not UTF-8, so a name
// such as "caf\xe9.mdb" would open another file. These two functions keep
// every byte: a byte that does not decode is carried in the QString as the
// lone surrogate U+DC80 + byte and written back as that byte. Valid UTF-8
// names give the same text as decodeName.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <string>

namespace tolvane::platform {

QString pathFromNative(QByteArrayView bytes);
QByteArray nativePath(QStringView path);
inline std::string nativePathString(QStringView path) { return nativePath(path).toStdString(); }

// The kind of what a path names, following symbolic links.
enum class PathKind { Missing, Regular, Directory, Special };
PathKind pathKind(QStringView path);

}  // namespace tolvane::platform
