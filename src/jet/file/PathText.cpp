/*
 * Converts text between UTF-8 and UTF-16, and paths to and from UTF-8 text. Malformed UTF-8 input
 * is replaced with U+FFFD rather than rejected. On Windows, paths are wide strings that pass
 * through these converters; elsewhere the native narrow string is used as it is.
 */
#include "jet/file/PathText.h"

#include "jet/format/Text.h"

namespace tolvane::jet::file {
namespace {

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (isHigh(c) && i + 1 < text.size() && isLow(text[i + 1])) {
            appendUtf8(out, 0x10000 + ((std::uint32_t{c} - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else {
            // An unpaired surrogate is handed to appendUtf8 on its own.
            appendUtf8(out, c);
        }
    }
    return out;
}

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = byte(i);
        // Length of the sequence from its lead byte; continuation bytes (80 to BF) and bytes from
        // F8 up give 0, marking the byte as invalid.
        const std::size_t n = b < 0x80 ? 1 : b >= 0xF8 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        bool whole = n != 0 && i + n <= text.size();
        for (std::size_t k = 1; whole && k < n; ++k) whole = (byte(i + k) & 0xC0) == 0x80;
        // A bad lead byte, or a sequence that is cut short or broken, yields one U+FFFD and skips
        // only one byte, so decoding picks up again at the next byte.
        if (!whole) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // The lead byte's payload bits, then six bits from each continuation byte: E2 82 AC gives
        // 2, then 0x82, then 0x20AC.
        char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
        // A four-byte sequence can go past U+10FFFF; it becomes U+FFFD but still uses up all four
        // bytes.
        if (cp > 0x10FFFF) {
            out.push_back(u'\uFFFD');
        } else if (cp >= 0x10000) {
            // Above U+FFFF the code point is split into a surrogate pair, the reverse of
            // utf8FromUtf16.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows names are UTF-16");

std::string pathText(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    // Windows paths are wchar_t UTF-16, read here as char16_t of the same size.
    return utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::filesystem::path pathFromText(std::string_view text) {
    const std::u16string wide = utf16FromUtf8(text);
    return std::filesystem::path(std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size()));
}
#else
// On other systems the path's native bytes are returned unconverted.
std::string pathText(const std::filesystem::path& path) { return path.native(); }

std::filesystem::path pathFromText(std::string_view text) { return std::filesystem::path(std::string(text)); }
#endif

}  // namespace tolvane::jet::file
