#pragma once
// The Windows-1252 bytes of a text, for hashing.
#include <QStringView>
#include <string>

namespace tolvane::digest::detail {

// Appends the Windows-1252 bytes of `text` to `out`, as
// platform::appendAnsi does. Keys are nearly always ASCII, whose bytes are
// the same in every ANSI code page, so such a text is narrowed in one quick
// pass; any other text goes through the program's code-page conversion.
void appendAnsiBytes(QStringView text, std::string& out);

// The bytes of `first` immediately followed by `second`, as those of the one
// joined text: a surrogate pair split between the two is one character.
void appendAnsiBytesOfJoined(QStringView first, QStringView second, std::string& out);

}  // namespace tolvane::digest::detail
