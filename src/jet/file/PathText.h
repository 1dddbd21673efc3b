#pragma once
// Paths as text, for messages and for callers that carry paths as strings
// (command lines, the layers above the engine). A POSIX name is bytes, and
// its text is those bytes. A Windows name is UTF-16 that may hold unpaired
// surrogates, which UTF-8 cannot carry: its text is the generalised UTF-8
// that encodes a 16-bit unit on its own when it is not half of a pair (a
// lone surrogate becomes ED A0..BF xx). Either way
// pathFromText(pathText(p)) == p for every name, and a valid UTF-8 text
// names the file it reads as.
#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane::jet::file {

std::string pathText(const std::filesystem::path& path);
std::filesystem::path pathFromText(std::string_view text);

// The generalised UTF-8 of UTF-16 text and back. A byte sequence that no
// UTF-16 text gives (a stray or cut sequence) reads as U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);
std::u16string utf16FromUtf8(std::string_view text);

}  // namespace tolvane::jet::file
