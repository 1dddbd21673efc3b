// File names on Windows are UTF-16 and may hold unpaired surrogates, which
// UTF-8 cannot carry. The byte form here is the engine's text of a path
// (jet/file/PathText.h), the generalised UTF-8 that keeps every 16-bit
// unit, so that pathFromNative(nativePath(p)) == p for every name. The wide
// calls take the QString directly (windows/WidePath.h).
#include "platform/NativePath.h"

#include <windows.h>

#include "jet/file/PathText.h"
#include "platform/windows/WidePath.h"

namespace tolvane::platform {

QString pathFromNative(QByteArrayView bytes) {
    const std::u16string wide = jet::file::utf16FromUtf8(std::string_view(bytes.data(), std::size_t(bytes.size())));
    return QString(reinterpret_cast<const QChar*>(wide.data()), qsizetype(wide.size()));
}

QByteArray nativePath(QStringView path) {
    const std::string text =
        jet::file::utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(path.utf16()), std::size_t(path.size())));
    return QByteArray(text.data(), qsizetype(text.size()));
}

// A name that opens no file on a disk (CON, NUL, COM1, a pipe) is special;
// a folder needs the backup flag to be opened at all.
PathKind pathKind(QStringView path) {
    if (path.isEmpty()) return PathKind::Missing;
    const std::wstring wide = widePath(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    const HANDLE h = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Directory : PathKind::Regular;
    }
    const DWORD type = ::GetFileType(h);
    ::CloseHandle(h);
    if (type != FILE_TYPE_DISK || attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Special;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Directory : PathKind::Regular;
}

std::string windowsErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = n ? QString::fromWCharArray(buffer, static_cast<qsizetype>(n)).trimmed()
                     : QStringLiteral("Error %1.").arg(code);
    if (buffer) ::LocalFree(buffer);
    return text.toStdString();
}

}  // namespace tolvane::platform
