#pragma once
// The program's one 8-bit code page: Windows-1252, standing in for the ANSI
// code page of a Western Windows system. Every text that is hashed or saved as
// 8-bit text goes through these functions, because stored entry digests
// depend on the exact bytes. A character that Windows-1252 cannot represent
// becomes '?' (no best-fit mapping).
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace tolvane::platform {

inline constexpr char kAnsiReplacement = '?';

// One UTF-16 code unit to its Windows-1252 byte, or '?' when it has none.
char ansiFromUtf16(char16_t unit);
// One Windows-1252 byte to UTF-16 (the five unassigned bytes map to U+0081 etc., as Windows does).
char16_t utf16FromAnsi(unsigned char byte);

// Appends the Windows-1252 bytes of `text` to `out`. A surrogate pair stands for
// one character and becomes one '?'.
void appendAnsi(std::u16string_view text, std::string& out);
void appendAnsi(QStringView text, std::string& out);
// Appends the Windows-1252 bytes of UTF-8 `text`; invalid UTF-8 bytes become '?'.
void appendAnsiFromUtf8(std::string_view utf8, std::string& out);

std::string toAnsi(QStringView text);
QByteArray toAnsiBytes(QStringView text);
QString fromAnsi(std::string_view bytes);

}  // namespace tolvane::platform
