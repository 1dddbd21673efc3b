/*
 * Formats each Value kind as text, with dates going through a civil-calendar conversion and
 * currency and numerics through an exact decimal writer, and resets text and binary buffers in
 * place for reuse by the row decoder.
 */
#include "jet/read/Value.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace tolvane::jet {

namespace {

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Shifting the count by 719468 days makes it start on 1 March of year 0, so each leap day
    // falls at the end of its year; 146097 is the day count of one 400-year Gregorian cycle.
    z += 719468;
    // For negative z, subtracting 146096 makes the division round toward minus infinity, so era is
    // the floor.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

std::string formatOleDate(double ole) {
    if (!std::isfinite(ole) || std::fabs(ole) > 3e6) return "invalid date";
    // The integer part counts days, the fraction is always a positive time of
    // day, also before 1899-12-30 (-1.25 is 1899-12-29 06:00).
    double dayPart = std::trunc(ole);
    // Rounding can reach a full day: 1.9999999 gives 86400 seconds, which is carried into the day
    // part and prints as 00:00:00 of the next day.
    int64_t seconds = std::llround(std::fabs(ole - dayPart) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        dayPart += ole < 0 ? -1 : 1;
    }
    int64_t y;
    unsigned m, d;
    // 25569 is the day count from the OLE epoch of 1899-12-30 to 1970-01-01.
    civilFromDays(int64_t(dayPart) - 25569, y, m, d);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return buf;
}

template <typename F>
std::string shortest(F v) {
    char buf[64];
    // to_chars without a format writes the shortest text that reads back as the same value.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

void appendInteger(std::string& out, int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::string decimal(unsigned __int128 magnitude, unsigned scale, bool negative) {
    char buf[64];  // 39 digits, a point, a sign, leading zeros up to the scale
    char* p = buf + sizeof buf;
    unsigned written = 0;
    do {
        *--p = char('0' + int(magnitude % 10));
        magnitude /= 10;
        // The point goes in after exactly scale digits; e.g. magnitude 12345 with scale 4 writes
        // 5, 4, 3, 2, the point, then 1, giving 1.2345.
        if (++written == scale && scale > 0) *--p = '.';
    } while (magnitude || written < scale);
    // With fewer digits than the scale, the loop pads zeros and ends on the point, so 5 at scale 4
    // becomes 0.0005.
    if (*p == '.') *--p = '0';
    if (negative) *--p = '-';
    return std::string(p, buf + sizeof buf);
}

}  // namespace

std::string& Value::resetText() {
    // The buffer is replaced only when the held kind differs; otherwise it is cleared, keeping its
    // capacity.
    if (!std::holds_alternative<std::string>(v_)) v_.emplace<std::string>();
    std::string& s = std::get<std::string>(v_);
    s.clear();
    return s;
}

Binary& Value::resetBinary() {
    if (!std::holds_alternative<Binary>(v_)) v_.emplace<Binary>();
    Binary& b = std::get<Binary>(v_);
    b.clear();
    return b;
}

std::string Value::toString() const {
    std::string s;
    appendTo(s);
    return s;
}

void Value::appendTo(std::string& out) const {
    static const char* hex = "0123456789abcdef";
    switch (kind()) {
        case Kind::Null: return;
        case Kind::Bool: out.push_back(asBool() ? '1' : '0'); return;
        case Kind::Byte: appendInteger(out, asByte()); return;
        case Kind::Int16: appendInteger(out, asInt16()); return;
        case Kind::Int32: appendInteger(out, asInt32()); return;
        case Kind::Currency: {
            const int64_t v = asCurrency();
            // Negating v+1 before adding 1 keeps the most negative int64 from overflowing; -15000
            // prints as -1.5000.
            const unsigned __int128 mag = v < 0 ? (unsigned __int128)(-(v + 1)) + 1 : (unsigned __int128)v;
            out += decimal(mag, 4, v < 0);
            return;
        }
        case Kind::Float: out += shortest(asFloat()); return;
        case Kind::Double: out += shortest(asDouble()); return;
        case Kind::DateTime: out += formatOleDate(asDateTime()); return;
        case Kind::Binary: {
            out.reserve(out.size() + asBinary().size() * 2);
            for (uint8_t b : asBinary()) {
                // Binary prints as lowercase hex, two digits per byte.
                out.push_back(hex[b >> 4]);
                out.push_back(hex[b & 15]);
            }
            return;
        }
        case Kind::Text: out += asText(); return;
        case Kind::Guid: {
            const auto& g = asGuid().bytes;
            // The first three groups are little-endian, the last eight bytes as stored.
            static const int order[16] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11};
            out.push_back('{');
            for (int i : order) {
                if (i < 0) {
                    out.push_back('-');
                    continue;
                }
                out.push_back(char(std::toupper(hex[g[std::size_t(i)] >> 4])));
                out.push_back(char(std::toupper(hex[g[std::size_t(i)] & 15])));
            }
            for (int i = 12; i < 16; ++i) {
                out.push_back(char(std::toupper(hex[g[std::size_t(i)] >> 4])));
                out.push_back(char(std::toupper(hex[g[std::size_t(i)] & 15])));
            }
            out.push_back('}');
            return;
        }
        case Kind::Numeric: {
            const Numeric& n = asNumeric();
            const unsigned __int128 mag = ((unsigned __int128)n.high << 64) | n.low;
            // A negative flag on a zero magnitude prints without a minus sign.
            out += decimal(mag, n.scale, n.negative && mag != 0);
            return;
        }
    }
}

}  // namespace tolvane::jet
