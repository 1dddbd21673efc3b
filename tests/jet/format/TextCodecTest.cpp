// Text as reading and writing share it: values written and read back, lone
// surrogates (the writer once turned them into invalid UTF-8), and the sort
// codes of ^ _ ` { | } ~, which take two bytes and which the writer once
// refused to index, keyed alike from text and from either stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Error.h"
#include "jet/format/Text.h"

namespace tolvane::jet {
namespace {

TEST(JetTextCodec, WrittenTextReadsBackInEitherForm) {
    const std::vector<std::string> texts = {
        "", "ab", "abc", "caf\xC3\xA9 cr\xC3\xA8me", "\xE2\x82\xAC 12", "x\xF0\x9F\x98\x80y", std::string(1025, 'q'),
    };
    for (const std::string& text : texts) {
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(text.substr(0, 20) + (compressed ? " compressed" : " plain"));
            const Bytes stored = encodeText(text, compressed);
            EXPECT_EQ(decodeText(stored.data(), stored.size()), text);
            Bytes into(7, 0xEE);  // replaced, not appended to
            EXPECT_EQ(encodeTextInto(into, text, compressed), encodeUcs2(text).size());
            EXPECT_EQ(into, stored);
        }
    }
    EXPECT_EQ(encodeText("abc", true), (Bytes{0xFF, 0xFE, 'a', 'b', 'c'}));
    EXPECT_EQ(encodeText("ab", true), (Bytes{'a', 0, 'b', 0}));  // too short to compress
}

TEST(JetTextCodec, LoneSurrogatesDecodeAsReplacementCharacter) {
    // D800 alone, DC00 alone: names (plain UCS-2) and values alike.
    const Bytes high = {'a', 0, 0x00, 0xD8, 'b', 0};
    const Bytes low = {0x00, 0xDC, 'b', 0};
    EXPECT_EQ(decodeUcs2(high.data(), high.size()), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(decodeText(low.data(), low.size()), "\xEF\xBF\xBD" "b");
}

TEST(JetTextCodec, SortKeysOfEveryPrintableCharacter) {
    struct Case {
        std::string text;
        Bytes key;  // without 7F; empty: no plain key
    };
    const std::vector<Case> cases = {
        {"Ab9", {0x4A, 0x4C, 0x48, 0x01, 0x00}},
        {"^_`", {0x2B, 0x02, 0x2B, 0x03, 0x2B, 0x07, 0x01, 0x00}},
        {"{|}~", {0x2B, 0x09, 0x2B, 0x0B, 0x2B, 0x0D, 0x2B, 0x0F, 0x01, 0x00}},
        {"a  ", {0x4A, 0x01, 0x00}},  // trailing blanks are not indexed
        {"a-b", {}},                  // - and ' need more than plain codes
        {"it's", {}},
        {"caf\xC3\xA9", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const bool compressed : {false, true}) {
            const Bytes stored = encodeText(c.text, compressed);
            Bytes key{0x11};  // appended to
            if (c.key.empty()) {
                EXPECT_THROW(generalTextSortKey(c.text), Error);
                EXPECT_THROW(appendStoredTextKey(key, stored.data(), stored.size()), Error);
                continue;
            }
            EXPECT_EQ(generalTextSortKey(c.text), c.key);
            appendStoredTextKey(key, stored.data(), stored.size());
            Bytes expected{0x11, 0x7F};
            appendBytes(expected, c.key);
            EXPECT_EQ(key, expected);
        }
    }
}

}  // namespace
}  // namespace tolvane::jet
