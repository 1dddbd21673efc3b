/*
 * Builds the byte string an index stores for a row, so that comparing keys byte by byte gives the
 * index's order. Each index column adds a marker byte and then its value: integers and currency
 * sign-flipped big-endian, floats and dates bit-transformed, text through a per-character code
 * table. Descending columns have their value bytes inverted. Any value the code cannot encode
 * makes the whole key absent rather than partial.
 */
#include "platform/jet/IndexKey.h"

#include <cstring>
#include <string>

namespace tolvane::jet {

namespace {

// Marker bytes written before a non-null value in an ascending or a descending column; nulls take
// 0x00 or 0xFF instead.
constexpr uint8_t kAscending = 0x7F;
constexpr uint8_t kDescending = 0x80;

// General-legacy codes for 0x20..0x7E; 0 = no simple code (the character
// needs the full rules), a second byte where two are stored.
struct TextCode {
    uint8_t first, second;
};
constexpr TextCode kAsciiCodes[95] = {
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

// Flipping the top bit makes two's-complement values sort as unsigned big-endian bytes: Int16 -1
// (0xFFFF) becomes 7F FF and 1 becomes 80 01.
void putSignFlipped(std::vector<uint8_t>& out, uint64_t bits, int bytes) {
    bits ^= uint64_t(1) << (bytes * 8 - 1);
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(bits >> (i * 8)));
}

// Negatives have every bit inverted, so a larger magnitude sorts lower; positives only gain the
// sign bit: 1.0f (0x3F800000) becomes BF 80 00 00, -1.0f becomes 40 7F FF FF.
void putFloat(std::vector<uint8_t>& out, uint64_t bits, int bytes) {
    const uint64_t sign = uint64_t(1) << (bytes * 8 - 1);
    // For 8 bytes the mask is built directly, since shifting a 64-bit value by 64 is undefined.
    const uint64_t mask = bytes == 8 ? ~uint64_t(0) : (uint64_t(1) << (bytes * 8)) - 1;
    bits = (bits & sign) ? (~bits & mask) : (bits ^ sign);
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(bits >> (i * 8)));
}

// Fails on text that is empty after trimming, on any byte outside 0x20..0x7E and on a character
// whose table entry is 0; "ab " encodes only "ab", then the 01 00 terminator.
bool putText(std::vector<uint8_t>& out, const std::string& s) {
    // Trailing spaces are not indexed.
    std::size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ') --end;
    if (end == 0) return false;  // the empty-text rule is not settled here
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char ch = static_cast<unsigned char>(s[i]);
        if (ch < 0x20 || ch > 0x7E) return false;
        const TextCode code = kAsciiCodes[ch - 0x20];
        if (code.first == 0) return false;
        out.push_back(code.first);
        if (code.second) out.push_back(code.second);
    }
    out.push_back(0x01);
    out.push_back(0x00);
    return true;
}

// Text is accepted only in a Text column; any other kind fails, which drops the whole key.
bool putValue(std::vector<uint8_t>& out, const Column& c, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Byte: out.push_back(v.asByte()); return true;
        case Value::Kind::Int16: putSignFlipped(out, uint16_t(v.asInt16()), 2); return true;
        case Value::Kind::Int32: putSignFlipped(out, uint32_t(v.asInt32()), 4); return true;
        case Value::Kind::Currency: putSignFlipped(out, uint64_t(v.asCurrency()), 8); return true;
        case Value::Kind::Float: {
            uint32_t bits;
            const float f = v.asFloat();
            std::memcpy(&bits, &f, 4);
            putFloat(out, bits, 4);
            return true;
        }
        case Value::Kind::Double:
        case Value::Kind::DateTime: {
            uint64_t bits;
            const double d = v.kind() == Value::Kind::Double ? v.asDouble() : v.asDateTime();
            std::memcpy(&bits, &d, 8);
            putFloat(out, bits, 8);
            return true;
        }
        case Value::Kind::Text: return c.columnType() == ColumnType::Text && putText(out, v.asText());
        default: return false;
    }
}

}  // namespace

// Values are indexed by the column's position in def.columns, so they must be parallel to it; a
// column not found, values too short, descending text or an unencodable value all give nullopt.
std::optional<std::vector<uint8_t>> encodeIndexKey(const TableDefinition& def, const IndexData& index,
                                                   const std::vector<Value>& values) {
    std::vector<uint8_t> key;
    for (const IndexColumn& ic : index.columns) {
        std::size_t position = 0;
        while (position < def.columns.size() && def.columns[position].number != ic.columnNumber) ++position;
        if (position >= def.columns.size() || position >= values.size()) return std::nullopt;
        const Column& c = def.columns[position];
        const Value& v = values[position];
        if (v.isNull()) {
            key.push_back(ic.ascending ? 0x00 : 0xFF);
            continue;
        }
        // Text in a descending column is not encoded here, so such a key is refused.
        if (!ic.ascending && c.columnType() == ColumnType::Text) return std::nullopt;
        key.push_back(ic.ascending ? kAscending : kDescending);
        const std::size_t start = key.size();
        if (!putValue(key, c, v)) return std::nullopt;
        // Inverting only the value bytes, after the marker, reverses the column's order while
        // nulls keep their own byte.
        if (!ic.ascending)
            for (std::size_t i = start; i < key.size(); ++i) key[i] = uint8_t(~key[i]);
    }
    return key;
}

// Same bytes as an ascending Int32 key column: 80 00 00 00 after the marker for 0, 7F FF FF FF for
// -1.
std::vector<uint8_t> longIntegerKey(int32_t value) {
    std::vector<uint8_t> key{kAscending};
    putSignFlipped(key, uint32_t(value), 4);
    return key;
}

}  // namespace tolvane::jet
