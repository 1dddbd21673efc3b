#include "platform/jet/Text.h"

#include <cstring>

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

}  // namespace tolvane::jet
