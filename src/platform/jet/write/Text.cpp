/*
 * Converts text between UTF-8 and the UCS-2 bytes a Jet 4 Text value stores, and builds
 * General-order index keys from it. encodeTextValueInto writes the value: a word-at-a-time ASCII
 * test picks a direct copy, and other text goes through decodeUtf8 into either the compressed FF
 * FE form or utf8ToUcs2. decodeTextValue reads both forms back through ucs2ToUtf8 and appendUtf8.
 * appendStoredTextKey keys plain-ASCII stored values straight from their bytes and otherwise
 * decodes them and calls generalTextSortKey, so both routes share kGeneralCodes and give the same
 * key.
 */
#include "platform/jet/write/Text.h"

#include "platform/Error.h"

#include <algorithm>

namespace tolvane::jet::write {

namespace {

// Takes the payload bits of a lead byte, then six bits from each continuation byte: C3 A9 gives
// 0x03 << 6 | 0x29 = U+00E9. A stray continuation byte or a lead byte from F8 up is rejected.
std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0;
        int extra = 0;
        if (c < 0x80) { cp = c; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else throw Error("Text is not valid UTF-8");
        // Refuses a sequence whose continuation bytes would run past the end, before any of them
        // is read.
        if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0) throw Error("Text is not valid UTF-8");
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) throw Error("Text is not valid UTF-8");
            cp = cp << 6 | (cc & 0x3F);
        }
        out.push_back(cp);
        i += 1 + static_cast<std::size_t>(extra);
    }
    return out;
}

// Writes one to four bytes by range: U+20AC becomes E2 82 AC. Code points from 0x10000 up always
// take the four-byte form.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// General-order sort codes of printable ASCII, indexed by character - 0x20;
// 0 marks characters whose key needs more than one plain code.
constexpr std::uint8_t kGeneralCodes[95] = {
    0x07, 0x09, 0x0A, 0x0C, 0x0E, 0x10, 0x12, 0x00, 0x14, 0x16, 0x18, 0x2C, 0x1A, 0x00, 0x1C, 0x1E,  // ' '..'/'
    0x36, 0x38, 0x3A, 0x3C, 0x3E, 0x40, 0x42, 0x44, 0x46, 0x48, 0x20, 0x22, 0x2E, 0x30, 0x32, 0x24,  // '0'..'?'
    0x26, 0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59, 0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64,  // '@'..'O'
    0x66, 0x68, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78, 0x27, 0x29, 0x2A, 0x00, 0x00,  // 'P'..'_'
    0x00, 0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59, 0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64,  // '`'..'o'
    0x66, 0x68, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78, 0x00, 0x00, 0x00, 0x00,        // 'p'..'~'
};

}  // namespace

Bytes utf8ToUcs2(const std::string& text) {
    Bytes out;
    for (char32_t cp : decodeUtf8(text)) {
        // Splits a supplementary character into a surrogate pair: U+1F600 gives v = 0xF600, so
        // D83D, then DE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            appendU16(out, 0xD800 + (v >> 10));
            appendU16(out, 0xDC00 + (v & 0x3FF));
        } else {
            appendU16(out, cp);
        }
    }
    return out;
}

std::string ucs2ToUtf8(const std::uint8_t* data, std::size_t bytes) {
    std::string out;
    // Stops before a final odd byte, which is dropped.
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        char32_t cp = getU16(data + i);
        // Joins a high surrogate with a following low one. An unpaired surrogate is passed to
        // appendUtf8 as its own code point.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes) {
            const char32_t lo = getU16(data + i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, cp);
    }
    return out;
}

namespace {

// Text with some character beyond ASCII.
Bytes encodeNonAsciiTextValue(const std::string& utf8, bool compressionAllowed) {
    const std::u32string chars = decodeUtf8(utf8);
    // Compression needs 3 to 1024 characters, none of them U+0000 and none above U+00FF, because
    // each one becomes exactly one byte after FF FE.
    bool compressible = compressionAllowed && chars.size() > 2 && chars.size() <= 1024;
    for (char32_t c : chars)
        if (c == 0 || c > 0xFF) compressible = false;
    if (!compressible) return utf8ToUcs2(utf8);
    Bytes out{0xFF, 0xFE};
    for (char32_t c : chars) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

}  // namespace

Bytes encodeTextValue(const std::string& utf8, bool compressionAllowed) {
    Bytes out;
    encodeTextValueInto(out, utf8, compressionAllowed);
    return out;
}

namespace {

// Whether every byte lies in 01..7F, eight bytes at a time.
bool plainAscii(const std::uint8_t* p, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    std::uint64_t bad = 0;
    std::size_t i = 0;
    // Subtracting 01 from each byte borrows into the high bit of a zero byte, and w itself carries
    // the high bit of any byte from 80 up. bad only collects these bits, so one test at the end
    // decides.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        bad |= (w | ((w - kOnes) & ~w)) & kHighs;  // a high bit, or a zero byte
    }
    for (; i < n; ++i) bad |= static_cast<std::uint64_t>(p[i] == 0 || p[i] >= 0x80);
    return bad == 0;
}

}  // namespace

std::size_t encodeTextValueInto(Bytes& out, std::string_view utf8, bool compressionAllowed) {
    const std::size_t n = utf8.size();
    const auto* in = reinterpret_cast<const std::uint8_t*>(utf8.data());
    // A zero byte also sends text this way. There decodeUtf8 keeps U+0000, which rules out
    // compression.
    if (!plainAscii(in, n)) {
        const std::string text(utf8);
        out = encodeNonAsciiTextValue(text, compressionAllowed);
        return ucs2Length(text);
    }
    // ASCII is copied straight in: "abc" becomes FF FE 61 62 63 when compressed, or 61 00 62 00 63
    // 00 otherwise. Both report 6 UCS-2 bytes.
    if (compressionAllowed && n > 2 && n <= 1024) {
        out.resize(n + 2);
        out[0] = 0xFF;
        out[1] = 0xFE;
        std::memcpy(out.data() + 2, in, n);
    } else {
        // Each character fills the low byte of a two-byte unit whose high byte stays zero.
        out.assign(2 * n, 0);
        for (std::size_t i = 0; i < n; ++i) out[2 * i] = in[i];
    }
    return 2 * n;
}

void appendStoredTextKey(Bytes& key, const std::uint8_t* data, std::size_t bytes) {
    // Plain ASCII in either stored form: the characters are the bytes of
    // the compressed form, or every other byte of the UCS-2 form.
    const bool compressed = bytes >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    const std::size_t step = compressed ? 1 : 2;
    const std::uint8_t* chars = compressed ? data + 2 : data;
    const std::size_t count = compressed ? bytes - 2 : bytes / 2;
    // The decoding route takes an odd-length UCS-2 value, any character outside 01..7F, a nonzero
    // high byte, or a 00 toggle byte inside a compressed value.
    bool ascii = compressed || bytes % 2 == 0;
    for (std::size_t i = 0; ascii && i < count; ++i) {
        const std::uint8_t c = chars[i * step];
        if (c == 0 || c >= 0x80 || (!compressed && chars[i * step + 1] != 0)) ascii = false;
    }
    key.push_back(0x7F);
    if (!ascii) {
        appendBytes(key, generalTextSortKey(decodeTextValue(data, bytes)));
        return;
    }
    // Stored "ab " as 61 00 62 00 20 00 has count 3 and is trimmed to 2. That gives 7F, the codes
    // of 'a' and 'b', then 01 00.
    std::size_t length = count;
    while (length > 0 && chars[(length - 1) * step] == ' ') --length;  // trailing blanks are not indexed
    length = std::min<std::size_t>(length, 255);
    const std::size_t base = key.size();
    key.resize(base + length + 2);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t c = chars[i * step];
        const std::uint8_t code = (c >= 0x20 && c < 0x7F) ? kGeneralCodes[c - 0x20] : 0;
        if (code == 0) {
            key.resize(base);
            appendBytes(key, generalTextSortKey(decodeTextValue(data, bytes)));  // raises the error naming the text
            return;
        }
        key[base + i] = code;
    }
    key[base + length] = 0x01;
    key[base + length + 1] = 0x00;
}

std::string decodeTextValue(const std::uint8_t* data, std::size_t bytes) {
    if (bytes < 2 || data[0] != 0xFF || data[1] != 0xFE) return ucs2ToUtf8(data, bytes);
    std::string out;
    bool compressed = true;
    for (std::size_t i = 2; i < bytes;) {
        // A 00 byte switches between one-byte characters (U+0000..U+00FF) and two-byte units.
        // Decoding starts in the one-byte mode.
        if (data[i] == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            appendUtf8(out, data[i]);
            ++i;
        } else {
            // A lone byte left over in two-byte mode ends the text.
            if (i + 1 >= bytes) break;
            appendUtf8(out, getU16(data + i));
            i += 2;
        }
    }
    return out;
}

std::size_t ucs2Length(const std::string& utf8) {
    // ASCII costs two bytes per character. Other text is measured by a full conversion, so a
    // supplementary character counts four.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return 2 * utf8.size();
    return utf8ToUcs2(utf8).size();
}

Bytes generalTextSortKey(const std::string& utf8) {
    Bytes key;
    std::u32string chars = decodeUtf8(utf8);
    while (!chars.empty() && chars.back() == U' ') chars.pop_back();  // trailing blanks are not indexed
    // Trimming comes before the 255-character cut: 260 characters ending in 10 blanks keep all of
    // the other 250.
    if (chars.size() > 255) chars.resize(255);
    for (char32_t c : chars) {
        const std::uint8_t code = (c >= 0x20 && c < 0x7F) ? kGeneralCodes[c - 0x20] : 0;
        // A character outside printable ASCII, or one whose table entry is 0, refuses the whole
        // value rather than being skipped.
        if (code == 0) throw Error("This engine cannot index the text \"" + utf8 + "\"");
        key.push_back(code);
    }
    key.push_back(0x01);
    key.push_back(0x00);
    return key;
}

}  // namespace tolvane::jet::write
