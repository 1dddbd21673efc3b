/*
 * Decodes a file's bytes into UTF-8 chunk by chunk. feed keeps the first three bytes in head_,
 * start picks the encoding from a byte-order mark and skips the mark, and decode hands each later
 * chunk to the Windows-1252, UTF-8 or UTF-16 routine. Each routine returns how many bytes it used,
 * and the start of a character split across chunks waits in carry_ for the next chunk. Text that
 * does not decode exactly throws Error through notText.
 */
#include "keylist/CsvDecoder.h"

#include <cstdint>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/Error.h"

namespace tolvane::keylist {
namespace {

[[noreturn]] void notText(const char* why) { throw Error(std::string("Not a text file: ") + why); }

// Callers pass only code points already checked. For example, U+00E9 gives 0xC3 then 0xA9.
void appendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of the leading run of bytes 0x01..0x7F (copied as they are).
std::size_t plainAsciiRun(const unsigned char* p, std::size_t n) {
    // The loop reads eight bytes at a time and stops at a word with a high bit set or with a zero
    // byte. The subtract-and-mask test finds a zero byte exactly once no high bit is set, and the
    // byte loop below then finds the exact end of the run.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        if ((v & kHighs) || ((v - kOnes) & ~v & kHighs)) break;
    }
    while (i < n && p[i] != 0 && p[i] < 0x80) ++i;
    return i;
}

}  // namespace

void CsvDecoder::feed(const char* data, std::size_t size, std::string& out) {
    if (encoding_ == Encoding::Unknown) {
        head_.append(data, size);
        if (head_.size() >= 3) start(out);  // a mark is at most three bytes long
        return;
    }
    decode(reinterpret_cast<const unsigned char*>(data), size, out);
}

void CsvDecoder::start(std::string& out) {
    // head_ is cleared after the move because a moved-from string has an unspecified value. start
    // can also run from finish with fewer than three bytes, which is why each mark test checks the
    // size first.
    const std::string head = std::move(head_);
    head_.clear();
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    std::size_t skip = 0;
    if (head.size() >= 3 && h[0] == 0xEF && h[1] == 0xBB && h[2] == 0xBF) {
        encoding_ = Encoding::Utf8;
        skip = 3;
    } else if (head.size() >= 2 && h[0] == 0xFF && h[1] == 0xFE) {
        encoding_ = Encoding::Utf16LE;
        skip = 2;
    } else if (head.size() >= 2 && h[0] == 0xFE && h[1] == 0xFF) {
        encoding_ = Encoding::Utf16BE;
        skip = 2;
    } else {
        encoding_ = Encoding::Ansi;
    }
    decode(h + skip, head.size() - skip, out);
}

void CsvDecoder::finish(std::string& out) {
    // A file shorter than three bytes never reached start through feed.
    if (encoding_ == Encoding::Unknown) start(out);
    if (!carry_.empty()) {
        notText(encoding_ == Encoding::Utf8 ? "incomplete UTF-8 sequence at the end"
                                            : "incomplete UTF-16 character at the end");
    }
}

void CsvDecoder::decode(const unsigned char* p, std::size_t n, std::string& out) {
    std::string joined;
    if (!carry_.empty()) {
        joined = std::move(carry_);
        carry_.clear();
        joined.append(reinterpret_cast<const char*>(p), n);
        p = reinterpret_cast<const unsigned char*>(joined.data());
        n = joined.size();
    }
    // Non-ASCII input can grow, since one input byte can become several output bytes, so an eighth
    // more room is reserved.
    out.reserve(out.size() + n + n / 8);
    std::size_t used = 0;
    switch (encoding_) {
    case Encoding::Ansi: used = decodeAnsi(p, n, out); break;
    case Encoding::Utf8: used = decodeUtf8(p, n, out); break;
    default: used = decodeUtf16(p, n, out); break;
    }
    // The bytes the routine left unused become the carry. At most these are the start of one
    // character, and the Windows-1252 routine always uses every byte.
    carry_.assign(reinterpret_cast<const char*>(p + used), n - used);
}

std::size_t CsvDecoder::decodeAnsi(const unsigned char* p, std::size_t n, std::string& out) {
    std::size_t i = 0;
    while (i < n) {
        const std::size_t run = plainAsciiRun(p + i, n - i);
        out.append(reinterpret_cast<const char*>(p + i), run);
        i += run;
        if (i >= n) break;
        if (p[i] == 0) notText("NUL byte");
        appendUtf8(platform::utf16FromAnsi(p[i]), out);
        ++i;
    }
    return n;
}

std::size_t CsvDecoder::decodeUtf8(const unsigned char* p, std::size_t n, std::string& out) {
    std::size_t i = 0;
    while (i < n) {
        const std::size_t run = plainAsciiRun(p + i, n - i);
        out.append(reinterpret_cast<const char*>(p + i), run);
        i += run;
        if (i >= n) break;
        const unsigned char b = p[i];
        if (b == 0) notText("NUL byte");
        std::size_t len;
        char32_t min;
        // Lead bytes 0xC0, 0xC1 and those above 0xF4 only start overlong or out-of-range forms.
        // Continuation bytes 0x80 to 0xBF are not lead bytes. Both cases throw here.
        if (b >= 0xC2 && b <= 0xDF) { len = 2; min = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { len = 3; min = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { len = 4; min = 0x10000; }
        else notText("invalid UTF-8 byte");
        if (i + len > n) {
            // Check what is there, then wait for the rest.
            for (std::size_t k = i + 1; k < n; ++k)
                if ((p[k] & 0xC0) != 0x80) notText("invalid UTF-8 sequence");
            // Returning i leaves the cut sequence out of the count, so decode keeps it in carry_.
            return i;
        }
        // 0x7F >> len keeps the lead byte's payload: 0x1F, 0x0F or 0x07. For example, C3 A9 gives
        // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = b & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) notText("invalid UTF-8 sequence");
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // This rejects overlong forms (below min), values past U+10FFFF and encoded surrogates. A
        // sequence that passes is copied unchanged.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) notText("invalid UTF-8 sequence");
        out.append(reinterpret_cast<const char*>(p + i), len);
        i += len;
    }
    return n;
}

std::size_t CsvDecoder::decodeUtf16(const unsigned char* p, std::size_t n, std::string& out) {
    const bool le = encoding_ == Encoding::Utf16LE;
    auto unit = [&](std::size_t at) -> char16_t {
        return le ? static_cast<char16_t>(p[at] | (p[at + 1] << 8)) : static_cast<char16_t>((p[at] << 8) | p[at + 1]);
    };
    std::size_t i = 0;
    while (i + 2 <= n) {
        const char16_t u = unit(i);
        if (u == 0) notText("NUL character");
        if (u < 0xD800 || u > 0xDFFF) {
            appendUtf8(u, out);
            i += 2;
            continue;
        }
        if (u >= 0xDC00) notText("unpaired UTF-16 surrogate");
        if (i + 4 > n) return i;  // the low surrogate comes with the next chunk
        const char16_t lo = unit(i + 2);
        if (lo < 0xDC00 || lo > 0xDFFF) notText("unpaired UTF-16 surrogate");
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        appendUtf8(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (lo - 0xDC00), out);
        i += 4;
    }
    // An odd last byte, or a high surrogate whose partner has not arrived, is left unused for
    // carry_. If it is still there at the end, finish throws.
    return i;
}

}  // namespace tolvane::keylist
