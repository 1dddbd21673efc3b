#pragma once
// A path as Windows' wide-character calls take it: the QString's UTF-16 as
// it is, so that no name is narrowed through the ANSI code page.
#include <QString>
#include <QStringView>
#include <string>

namespace tolvane::platform {

inline std::wstring widePath(QStringView path) {
    return std::wstring(reinterpret_cast<const wchar_t*>(path.utf16()), static_cast<std::size_t>(path.size()));
}

// The system's text for a Win32 error code, without the trailing line break.
std::string windowsErrorText(unsigned long code);

}  // namespace tolvane::platform
