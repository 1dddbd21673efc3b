#include "platform/jet/Text.h"

#include <vector>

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

private:
    std::string& out_;
    uint16_t pendingHigh_ = 0;
};

}  // namespace

std::string decodeUcs2(const uint8_t* bytes, std::size_t length) {
    std::string out;
    out.reserve(length / 2);
    Utf16Sink sink(out);
    bool ascii = true;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        const uint16_t u = uint16_t(bytes[i] | (bytes[i + 1] << 8));
        if (ascii && u < 0x80) {
            out.push_back(char(u));
            continue;
        }
        ascii = false;
        sink.put(u);
    }
    sink.finish();
    return out;
}

std::string decodeText(const uint8_t* bytes, std::size_t length) {
    if (length < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return decodeUcs2(bytes, length);
    std::string out;
    out.reserve(length);
    Utf16Sink sink(out);
    // Every 00 byte ends a segment and switches the mode, whichever mode the
    // segment was in (uncompressed segments never hold a 00 byte).
    bool compressed = true;
    std::size_t start = 2;
    for (std::size_t i = 2; i <= length; ++i) {
        if (i < length && bytes[i] != 0x00) continue;
        if (compressed) {
            sink.finish();  // a high surrogate before a compressed segment is unpaired
            for (std::size_t k = start; k < i; ++k) {
                if (bytes[k] < 0x80) {
                    out.push_back(char(bytes[k]));  // ASCII, the common case: no pairing needed
                } else {
                    sink.put(bytes[k]);
                }
            }
        } else {
            for (std::size_t k = start; k + 1 < i; k += 2) sink.put(uint16_t(bytes[k] | (bytes[k + 1] << 8)));
        }
        compressed = !compressed;
        start = i + 1;
    }
    sink.finish();
    return out;
}

}  // namespace tolvane::jet
