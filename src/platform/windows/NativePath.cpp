// File names on Windows are UTF-16 and may hold unpaired surrogates, which
// UTF-8 cannot carry. The byte form here is therefore the generalised UTF-8
// that encodes every 16-bit unit on its own when it is not part of a pair
// (a lone surrogate becomes three bytes ED A0..BF xx), so that
// pathFromNative(nativePath(p)) == p for every name. The wide calls take the
// QString directly (windows/WidePath.h).
#include "platform/NativePath.h"

#include <windows.h>

#include "platform/windows/WidePath.h"

namespace tolvane::platform {
namespace {

void appendUtf8(char32_t cp, QByteArray& out) {
    if (cp < 0x80) {
        out.append(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.append(static_cast<char>(0xC0 | (cp >> 6)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(static_cast<char>(0xE0 | (cp >> 12)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (cp >> 18)));
        out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

QString pathFromNative(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    qsizetype i = 0;
    while (i < bytes.size()) {
        const unsigned char b = byte(i);
        int n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        if (n == 0 || i + n > bytes.size()) {
            out.append(QChar(u'\uFFFD'));  // no byte form of ours makes this
            ++i;
            continue;
        }
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
        if (cp >= 0x10000) {
            out.append(QChar(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10))));
            out.append(QChar(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        i += n;
    }
    return out;
}

QByteArray nativePath(QStringView path) {
    QByteArray out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1].unicode() >= 0xDC00 &&
            path[i + 1].unicode() <= 0xDFFF) {
            appendUtf8(0x10000 + ((char32_t{c} - 0xD800) << 10) + (path[i + 1].unicode() - 0xDC00), out);
            ++i;
        } else {
            appendUtf8(c, out);
        }
    }
    return out;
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
