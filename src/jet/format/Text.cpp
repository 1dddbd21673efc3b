#include "jet/format/Text.h"

#include <algorithm>
#include <cstring>

#include "jet/Error.h"

namespace tolvane::jet {


void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

namespace {

// Turns UTF-16 code units into UTF-8, pairing surrogates.
class Utf16Sink {
public:
    explicit Utf16Sink(std::string& out) : out_(out) {}
    void put(uint16_t u) {
        if (pendingHigh_) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                appendUtf8(out_, 0x10000 + ((uint32_t(pendingHigh_) - 0xD800) << 10) + (u - 0xDC00));
                pendingHigh_ = 0;
                return;
            }
            appendUtf8(out_, 0xFFFD);
            pendingHigh_ = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            pendingHigh_ = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            appendUtf8(out_, 0xFFFD);
        } else {
            appendUtf8(out_, u);
        }
    }
    void finish() {
        if (pendingHigh_) appendUtf8(out_, 0xFFFD);
        pendingHigh_ = 0;
    }
    bool pending() const { return pendingHigh_ != 0; }

private:
    std::string& out_;
    uint16_t pendingHigh_ = 0;
};

// Length of the run of bytes below 0x80 at the start of [p, end), eight
// bytes at a time: compressed text is nearly always ASCII, and a run is
// copied with one append instead of a character at a time.
std::size_t asciiRun(const uint8_t* p, const uint8_t* end) {
    const uint8_t* q = p;
    while (end - q >= 8) {
        uint64_t word;
        std::memcpy(&word, q, 8);
        if (word & 0x8080808080808080ull) break;
        q += 8;
    }
    while (q < end && *q < 0x80) ++q;
    return std::size_t(q - p);
}

// One byte per character: each byte is the code point U+0000..U+00FF.
void appendCompressed(const uint8_t* p, const uint8_t* end, std::string& out) {
    while (p < end) {
        const std::size_t run = asciiRun(p, end);
        out.append(reinterpret_cast<const char*>(p), run);
        p += run;
        if (p < end) appendUtf8(out, *p++);
    }
}

// Two bytes per character, little-endian, through `sink` for surrogate
// pairs; runs of ASCII characters skip the sink while no high surrogate waits.
void appendUcs2(const uint8_t* p, std::size_t units, Utf16Sink& sink, std::string& out) {
    std::size_t i = 0;
    while (i < units) {
        if (!sink.pending()) {
            std::size_t run = 0;
            while (i + run < units && p[2 * (i + run) + 1] == 0 && p[2 * (i + run)] < 0x80) ++run;
            if (run) {
                const std::size_t at = out.size();
                out.resize(at + run);
                for (std::size_t k = 0; k < run; ++k) out[at + k] = char(p[2 * (i + k)]);
                i += run;
                continue;
            }
        }
        sink.put(uint16_t(p[2 * i] | (p[2 * i + 1] << 8)));
        ++i;
    }
}

}  // namespace

std::string decodeUcs2(const uint8_t* bytes, std::size_t length) {
    std::string out;
    out.reserve(length / 2);
    Utf16Sink sink(out);
    appendUcs2(bytes, length / 2, sink, out);
    sink.finish();
    return out;
}

std::string decodeText(const uint8_t* bytes, std::size_t length) {
    std::string out;
    decodeTextInto(bytes, length, out);
    return out;
}

void decodeTextInto(const uint8_t* bytes, std::size_t length, std::string& out) {
    out.clear();
    Utf16Sink sink(out);
    if (length < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) {
        appendUcs2(bytes, length / 2, sink, out);
        sink.finish();
        return;
    }
    // Every 00 byte ends a segment and switches the mode, whichever mode the
    // segment was in (uncompressed segments never hold a 00 byte).
    const uint8_t* const end = bytes + length;
    const uint8_t* start = bytes + 2;
    bool compressed = true;
    for (;;) {
        const void* zero = std::memchr(start, 0, std::size_t(end - start));
        const uint8_t* segmentEnd = zero ? static_cast<const uint8_t*>(zero) : end;
        if (compressed) {
            sink.finish();  // a high surrogate before a compressed segment is unpaired
            appendCompressed(start, segmentEnd, out);
        } else {
            appendUcs2(start, std::size_t(segmentEnd - start) / 2, sink, out);
        }
        if (!zero) break;
        compressed = !compressed;
        start = segmentEnd + 1;
    }
    sink.finish();
}


// --- encoding -----------------------------------------------------------------

namespace {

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

// Text with some character beyond ASCII.
Bytes encodeNonAsciiText(const std::string& utf8, bool compressionAllowed) {
    const std::u32string chars = decodeUtf8(utf8);
    bool compressible = compressionAllowed && chars.size() > 2 && chars.size() <= 1024;
    for (char32_t c : chars)
        if (c == 0 || c > 0xFF) compressible = false;
    if (!compressible) return encodeUcs2(utf8);
    Bytes out{0xFF, 0xFE};
    for (char32_t c : chars) out.push_back(static_cast<uint8_t>(c));
    return out;
}

// Whether every byte lies in 01..7F, eight bytes at a time.
bool plainAscii(const uint8_t* p, std::size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    uint64_t bad = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        bad |= (w | ((w - kOnes) & ~w)) & kHighs;  // a high bit, or a zero byte
    }
    for (; i < n; ++i) bad |= static_cast<uint64_t>(p[i] == 0 || p[i] >= 0x80);
    return bad == 0;
}

}  // namespace

Bytes encodeUcs2(const std::string& utf8) {
    Bytes out;
    for (char32_t cp : decodeUtf8(utf8)) {
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            appendLe16(out, 0xD800 + (v >> 10));
            appendLe16(out, 0xDC00 + (v & 0x3FF));
        } else {
            appendLe16(out, cp);
        }
    }
    return out;
}

std::size_t ucs2Length(const std::string& utf8) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return 2 * utf8.size();
    return encodeUcs2(utf8).size();
}

Bytes encodeText(const std::string& utf8, bool compressionAllowed) {
    Bytes out;
    encodeTextInto(out, utf8, compressionAllowed);
    return out;
}

std::size_t encodeTextInto(Bytes& out, std::string_view utf8, bool compressionAllowed) {
    const std::size_t n = utf8.size();
    const auto* in = reinterpret_cast<const uint8_t*>(utf8.data());
    if (!plainAscii(in, n)) {
        const std::string text(utf8);
        out = encodeNonAsciiText(text, compressionAllowed);
        return ucs2Length(text);
    }
    if (compressionAllowed && n > 2 && n <= 1024) {
        out.resize(n + 2);
        out[0] = 0xFF;
        out[1] = 0xFE;
        std::memcpy(out.data() + 2, in, n);
    } else {
        out.assign(2 * n, 0);
        for (std::size_t i = 0; i < n; ++i) out[2 * i] = in[i];
    }
    return 2 * n;
}

// --- sort codes ---------------------------------------------------------------

namespace {

// General-legacy codes for 0x20..0x7E; {0, 0} = no plain code (the character
// needs the full rules), a second byte where two are stored.
constexpr SortCode kAsciiCodes[95] = {
    {0x07, 0}, {0x09, 0}, {0x0A, 0}, {0x0C, 0}, {0x0E, 0}, {0x10, 0}, {0x12, 0}, {0, 0},        // space ! " # $ % & '
    {0x14, 0}, {0x16, 0}, {0x18, 0}, {0x2C, 0}, {0x1A, 0}, {0, 0},    {0x1C, 0}, {0x1E, 0},     // ( ) * + , - . /
    {0x36, 0}, {0x38, 0}, {0x3A, 0}, {0x3C, 0}, {0x3E, 0}, {0x40, 0}, {0x42, 0}, {0x44, 0},     // 0..7
    {0x46, 0}, {0x48, 0}, {0x20, 0}, {0x22, 0}, {0x2E, 0}, {0x30, 0}, {0x32, 0}, {0x24, 0},     // 8 9 : ; < = > ?
    {0x26, 0},                                                                                  // @
    {0x4A, 0}, {0x4C, 0}, {0x4D, 0}, {0x4F, 0}, {0x51, 0}, {0x53, 0}, {0x55, 0}, {0x57, 0},     // A..H
    {0x59, 0}, {0x5B, 0}, {0x5C, 0}, {0x5E, 0}, {0x60, 0}, {0x62, 0}, {0x64, 0}, {0x66, 0},     // I..P
    {0x68, 0}, {0x69, 0}, {0x6B, 0}, {0x6D, 0}, {0x6F, 0}, {0x71, 0}, {0x73, 0}, {0x75, 0},     // Q..X
    {0x76, 0}, {0x78, 0},                                                                       // Y Z
    {0x27, 0}, {0x29, 0}, {0x2A, 0}, {0x2B, 0x02}, {0x2B, 0x03}, {0x2B, 0x07},                  // [ \ ] ^ _ `
    {0x4A, 0}, {0x4C, 0}, {0x4D, 0}, {0x4F, 0}, {0x51, 0}, {0x53, 0}, {0x55, 0}, {0x57, 0},     // a..h
    {0x59, 0}, {0x5B, 0}, {0x5C, 0}, {0x5E, 0}, {0x60, 0}, {0x62, 0}, {0x64, 0}, {0x66, 0},     // i..p
    {0x68, 0}, {0x69, 0}, {0x6B, 0}, {0x6D, 0}, {0x6F, 0}, {0x71, 0}, {0x73, 0}, {0x75, 0},     // q..x
    {0x76, 0}, {0x78, 0},                                                                       // y z
    {0x2B, 0x09}, {0x2B, 0x0B}, {0x2B, 0x0D}, {0x2B, 0x0F},                                     // { | } ~
};

// Appends the codes of `count` characters, each the byte at chars[i * step];
// false (and `key` as it was) if one has no plain code.
bool appendAsciiCodes(Bytes& key, const uint8_t* chars, std::size_t count, std::size_t step) {
    const std::size_t base = key.size();
    key.resize(base + 2 * count);
    uint8_t* out = key.data() + base;
    for (std::size_t i = 0; i < count; ++i) {
        const SortCode code = generalSortCode(chars[i * step]);
        if (code.first == 0) {
            key.resize(base);
            return false;
        }
        *out++ = code.first;
        if (code.second) *out++ = code.second;
    }
    key.resize(std::size_t(out - key.data()));
    return true;
}

}  // namespace

SortCode generalSortCode(uint32_t cp) { return cp >= 0x20 && cp < 0x7F ? kAsciiCodes[cp - 0x20] : SortCode{}; }

namespace {

// The sort key of decoded text (without the 7F flag) appended to `key`;
// false, with `key` as it was, if a character has no plain code.
bool appendSortKey(Bytes& key, std::u32string chars) {
    while (!chars.empty() && chars.back() == U' ') chars.pop_back();  // trailing blanks are not indexed
    if (chars.size() > kMaxKeyCharacters) chars.resize(kMaxKeyCharacters);
    const std::size_t base = key.size();
    for (char32_t c : chars) {
        const SortCode code = generalSortCode(c);
        if (code.first == 0) {
            key.resize(base);
            return false;
        }
        key.push_back(code.first);
        if (code.second) key.push_back(code.second);
    }
    key.push_back(0x01);
    key.push_back(0x00);
    return true;
}

}  // namespace

Bytes generalTextSortKey(const std::string& utf8) {
    Bytes key;
    if (!appendSortKey(key, decodeUtf8(utf8))) throw Error("This engine cannot index the text \"" + utf8 + "\"");
    return key;
}

bool appendTextKey(Bytes& key, const uint8_t* data, std::size_t bytes) {
    // Plain ASCII in either stored form: the characters are the bytes of
    // the compressed form, or every other byte of the UCS-2 form.
    const bool compressed = bytes >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    const std::size_t step = compressed ? 1 : 2;
    const uint8_t* chars = compressed ? data + 2 : data;
    const std::size_t count = compressed ? bytes - 2 : bytes / 2;
    bool ascii = compressed || bytes % 2 == 0;
    for (std::size_t i = 0; ascii && i < count; ++i) {
        const uint8_t c = chars[i * step];
        if (c == 0 || c >= 0x80 || (!compressed && chars[i * step + 1] != 0)) ascii = false;
    }
    const std::size_t base = key.size();
    key.push_back(kTextKeyFlag);
    std::size_t length = count;
    while (length > 0 && chars[(length - 1) * step] == ' ') --length;  // trailing blanks are not indexed
    length = std::min<std::size_t>(length, kMaxKeyCharacters);
    if (ascii && appendAsciiCodes(key, chars, length, step)) {
        key.push_back(0x01);
        key.push_back(0x00);
        return true;
    }
    if (appendSortKey(key, decodeUtf8(decodeText(data, bytes)))) return true;
    key.resize(base);
    return false;
}

void appendStoredTextKey(Bytes& key, const uint8_t* data, std::size_t bytes) {
    if (!appendTextKey(key, data, bytes)) generalTextSortKey(decodeText(data, bytes));  // raises the error naming the text
}

}  // namespace tolvane::jet
