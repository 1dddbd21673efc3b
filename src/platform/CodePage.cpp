/*
 * Converts between UTF-16, UTF-8 and Windows-1252 bytes. A 32-entry table covers bytes 0x80..0x9F,
 * and every other byte maps to the code unit of the same value. ansiFromUtf16 and utf16FromAnsi
 * handle single units. The append functions walk a text, copy ASCII as it is, fold a surrogate
 * pair into one byte, and pass everything else to ansiFromUtf16. toAnsi, toAnsiBytes and fromAnsi
 * apply these to whole strings.
 */
#include "platform/CodePage.h"

#include <array>

namespace tolvane::platform {
namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Serves the std::u16string_view overload of appendAnsi with the same loop the QStringView
// overload runs.
template <typename Units>
void appendUnits(const Units& text, std::string& out) {
    const auto n = static_cast<std::size_t>(text.size());
    out.reserve(out.size() + n);
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = static_cast<char16_t>(text[i]);
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        // The low half of a pair is skipped. The high half reaches ansiFromUtf16, which has no
        // byte for it, so the pair yields exactly one '?'. A lone surrogate also yields '?'.
        if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(static_cast<char16_t>(text[i + 1]))) ++i;
        out.push_back(ansiFromUtf16(u));
    }
}

}  // namespace

char ansiFromUtf16(char16_t unit) {
    // For example U+00E9 becomes byte 0xE9. Only units outside these ranges search the table.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == unit) return static_cast<char>(0x80 + i);
    return kAnsiReplacement;
}

char16_t utf16FromAnsi(unsigned char byte) {
    // Every byte outside 0x80..0x9F is its own code unit: 0xE9 gives U+00E9.
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return byte;
}

void appendAnsi(std::u16string_view text, std::string& out) { appendUnits(text, out); }

void appendAnsi(QStringView text, std::string& out) {
    out.reserve(out.size() + static_cast<std::size_t>(text.size()));
    const QChar* p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(p[i + 1].unicode())) ++i;
        out.push_back(ansiFromUtf16(u));
    }
}

void appendAnsiFromUtf8(std::string_view s, std::string& out) {
    out.reserve(out.size() + s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            // ASCII is the same in Windows-1252: copy the whole run at once.
            std::size_t end = i + 1;
            while (end < n && p[end] < 0x80) ++end;
            out.append(s.data() + i, end - i);
            i = end;
            continue;
        }
        // Decode one sequence; anything malformed counts as one unrepresentable character.
        std::size_t len = 0;
        char32_t cp = 0;
        // The lead byte sets the length: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4. A
        // continuation byte or 0xF8..0xFF as lead leaves len at 0, which fails below.
        if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07; }
        // A sequence cut off by the end of the input also fails. On failure only the lead byte is
        // consumed, so each following stray byte is examined again and can give its own '?'.
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(kAnsiReplacement);
            ++i;
            continue;
        }
        // C3 A9 decodes as (0x03 << 6) | 0x29 = 0xE9 and becomes byte 0xE9. A four-byte sequence
        // lands above U+FFFF and becomes '?'.
        out.push_back(cp <= 0xFFFF ? ansiFromUtf16(static_cast<char16_t>(cp)) : kAnsiReplacement);
        i += len;
    }
}

std::string toAnsi(QStringView text) {
    std::string out;
    appendAnsi(text, out);
    return out;
}

QByteArray toAnsiBytes(QStringView text) {
    const std::string s = toAnsi(text);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString fromAnsi(std::string_view bytes) {
    QString out;
    // Each byte gives exactly one code unit, so the size is known before filling.
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar* d = out.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        d[i] = QChar(utf16FromAnsi(static_cast<unsigned char>(bytes[i])));
    return out;
}

}  // namespace tolvane::platform
