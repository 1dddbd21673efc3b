// The one index-key encoder, which the reader's checks, the writer's trees
// and the whole-file check share: each column type's bytes, descending
// columns, nulls, the text rules (trailing blanks, the 255-character cap,
// characters without plain codes) and rows an index leaves out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jet/format/IndexKey.h"
#include "jet/format/Text.h"

namespace tolvane::jet {
namespace {

// Writes the low n bytes of v, least significant first, as the file stores integers; le(1, 4)
// gives 01 00 00 00, and le(0xFFFFFFFF, 4) gives the four bytes of a 32-bit -1.
Bytes le(uint64_t v, std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = uint8_t(v >> (8 * i));
    return b;
}

// memcpy takes the double's IEEE bits without breaking aliasing rules, and le stores them
// little-endian; 1.0 has bits 0x3FF0000000000000, so it is stored as 00 00 00 00 00 00 F0 3F.
Bytes leDouble(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return le(bits, 8);
}

// The expected keys show the rules: a first byte 0x7F for an ascending value and 0x80 for a
// descending one, then the number big-endian with its sign bit flipped, and inverted when
// descending. Long -1 becomes 7FFFFFFF and then, descending, 80 00 00 00. A positive Double only
// gains the sign bit (3FF0 becomes BFF0), while a negative one has every bit inverted (BFF0
// becomes 400F FF…).
TEST(JetIndexKey, EachTypeAndDirectionAsStored) {
    struct Case {
        const char* what;
        ColumnType type;
        bool ascending;
        Bytes stored;
        Bytes key;  // empty: no encoding
    };
    const std::string longText(300, 'a');
    // 300 'a' characters give kMaxKeyCharacters codes of 0x4A and no more, between the 0x7F lead
    // byte and the 01 00 end of text.
    Bytes cappedKey{0x7F};
    cappedKey.insert(cappedKey.end(), kMaxKeyCharacters, 0x4A);
    cappedKey.insert(cappedKey.end(), {0x01, 0x00});
    const std::vector<Case> cases = {
        {"Long 1", ColumnType::LongInteger, true, le(1, 4), {0x7F, 0x80, 0x00, 0x00, 0x01}},
        {"Long -1 descending", ColumnType::LongInteger, false, le(0xFFFFFFFF, 4), {0x80, 0x80, 0x00, 0x00, 0x00}},
        {"Integer 2", ColumnType::Integer, true, le(2, 2), {0x7F, 0x80, 0x02}},
        {"Byte 5 descending", ColumnType::Byte, false, {5}, {0x80, 0xFA}},
        {"Currency -1", ColumnType::Currency, true, le(~uint64_t(0), 8), {0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"Double 1.0", ColumnType::Double, true, leDouble(1.0), {0x7F, 0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"Double -1.0", ColumnType::Double, true, leDouble(-1.0), {0x7F, 0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"Text with trailing blanks", ColumnType::Text, true, encodeText("Ab  ", true), {0x7F, 0x4A, 0x4C, 0x01, 0x00}},
        {"empty Text", ColumnType::Text, true, encodeText("", true), {0x7F, 0x01, 0x00}},
        {"Text of 300 characters", ColumnType::Text, true, encodeText(longText, true), cappedKey},
        {"Text without plain codes", ColumnType::Text, true, encodeText("caf\xC3\xA9", false), {}},
        {"descending Text", ColumnType::Text, false, encodeText("abc", true), {}},
        {"Memo", ColumnType::Memo, true, Bytes(12, 0), {}},
        {"Long too short", ColumnType::LongInteger, true, le(1, 2), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes key{0x11};  // appended to, and left as it was without an encoding
        const bool encoded = appendKeyColumn(key, c.type, c.ascending, c.stored.data(), c.stored.size());
        // appendKeyColumn reports success exactly when the case expects key bytes, so the
        // empty-key cases (Memo, descending Text, a short Long) must return false.
        EXPECT_EQ(encoded, !c.key.empty());
        Bytes expected{0x11};
        appendBytes(expected, c.key);
        EXPECT_EQ(key, expected);
    }
}

// Column 0 is ascending and column 1 descending, so a single row key mixes both direction rules.
TEST(JetIndexKey, RowsOfTwoColumnIndexes) {
    IndexData index;
    index.columns = {{0, true}, {1, false}};
    const ColumnType types[] = {ColumnType::LongInteger, ColumnType::Integer};
    const Bytes id = le(7, 4), small = le(1, 2);
    Bytes key;

    const StoredValue both[] = {{id.data(), id.size(), true}, {small.data(), small.size(), true}};
    EXPECT_EQ(rowIndexKey(index, types, both, key), RowKey::Entry);
    // 7 becomes 7F 80 00 00 07; the descending Integer 1 becomes 0x8001 with its sign flipped,
    // inverted to 7F FE, after the 0x80 lead byte.
    EXPECT_EQ(key, (Bytes{0x7F, 0x80, 0x00, 0x00, 0x07, 0x80, 0x7F, 0xFE}));

    const StoredValue nulls[] = {{}, {}};
    EXPECT_EQ(rowIndexKey(index, types, nulls, key), RowKey::Entry);
    // A null takes one byte and nothing else: 0x00 in an ascending column and 0xFF in a descending
    // one.
    EXPECT_EQ(key, (Bytes{0x00, 0xFF}));
    index.flags = index_flag::kIgnoreNulls;
    // With kIgnoreNulls set, a row whose index columns are all null gets no entry at all.
    EXPECT_EQ(rowIndexKey(index, types, nulls, key), RowKey::NoEntry);

    const ColumnType withText[] = {ColumnType::LongInteger, ColumnType::Text};
    const Bytes text = encodeText("abc", true);
    const StoredValue row[] = {{id.data(), id.size(), true}, {text.data(), text.size(), true}};
    // 9 is a sentinel; the call overwrites it with 1, the position of the text column that has no
    // descending encoding.
    std::size_t without = 9;
    EXPECT_EQ(rowIndexKey(index, withText, row, key, &without), RowKey::NoEncoding);  // descending text
    EXPECT_EQ(without, 1u);
}

}  // namespace
}  // namespace tolvane::jet
