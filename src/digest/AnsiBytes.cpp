/*
 * Appends the ANSI bytes of UTF-16 text to a string, guessing that the text is ASCII. The string
 * is first grown by one byte per code unit and the units are narrowed straight into it, sixteen at
 * a time where SSE2 allows. At the first unit of 0x80 or more, the string is cut back and the
 * whole text goes through platform::appendAnsi instead. The joined form keeps a surrogate pair
 * split over two views together.
 */
#include "digest/AnsiBytes.h"

#include <QString>

#include "platform/CodePage.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tolvane::digest::detail {

void appendAnsiBytes(QStringView text, std::string& out) {
    const char16_t* units = text.utf16();
    const auto n = static_cast<std::size_t>(text.size());
    const std::size_t at = out.size();
    // The fast path needs exactly one byte per code unit; the fallback cuts `out` back to `at`, so
    // whatever `out` held before is kept.
    out.resize(at + n);
    char* dst = out.data() + at;
    std::size_t i = 0;
    bool ascii = true;
#ifdef __SSE2__
    // Sixteen code units per step: all below 0x80, then packed to bytes.
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        // Each unit below 0x80 has no bit of 0xFF80 set, so ORing the two halves and masking
        // leaves all lanes zero only when all sixteen units are ASCII.
        const __m128i high = _mm_and_si128(_mm_or_si128(a, b), nonAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) {
            ascii = false;
            break;
        }
        // packus saturates to 0..255, but every unit here is below 0x80, so each byte equals its
        // unit.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; ascii && i < n; ++i) {
        if (units[i] >= 0x80) ascii = false;
        else dst[i] = static_cast<char>(units[i]);
    }
    if (!ascii) {
        // Drops the bytes narrowed before the non-ASCII unit; the conversion then starts again
        // from the text's start.
        out.resize(at);
        platform::appendAnsi(text, out);
    }
}

void appendAnsiBytesOfJoined(QStringView first, QStringView second, std::string& out) {
    // For example, first "a\xD83D" and second "\xDE00b" are converted as one text, so the pair
    // becomes one character rather than two lone surrogates.
    if (!first.isEmpty() && !second.isEmpty() && first.back().isHighSurrogate() && second.front().isLowSurrogate()) {
        const QString joined = first.toString() + second.toString();
        appendAnsiBytes(joined, out);
        return;
    }
    appendAnsiBytes(first, out);
    appendAnsiBytes(second, out);
}

}  // namespace tolvane::digest::detail
