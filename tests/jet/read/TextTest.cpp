// Stored text to UTF-8: plain UCS-2, the compressed form with its mode
// switches, surrogates paired or not, and a reused output string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jet/format/Text.h"

namespace tolvane::jet {
namespace {

// Stored UCS-2 is little-endian: each UTF-16 unit becomes its low byte then its high byte. For
// example, é (0x00E9) becomes E9 00.
std::vector<uint8_t> ucs2(const std::u16string& s) {
    std::vector<uint8_t> out;
    for (char16_t u : s) {
        out.push_back(uint8_t(u & 0xFF));
        out.push_back(uint8_t(u >> 8));
    }
    return out;
}

// Takes `a` by value so it can append to the copy and return it. This lets the cases below chain
// byte pieces with +.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// These two bytes at the very start mark text as compressed.
const std::vector<uint8_t> kCompressed = {0xFF, 0xFE};
std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(JetText, DecodesEveryStoredFormToUtf8) {
    const std::string longAscii = "0123456789abcdef0123456789abcdef-";  // past the 8-byte steps
    struct Case {
        const char* what;
        std::vector<uint8_t> stored;
        std::string utf8;
    };
    // In compressed text each byte is one Latin-1 character, and a 00 byte toggles between that
    // mode and UCS-2. For example, FF FE 'a' 'b' 00 AC 20 00 'c' 'd' decodes to "ab€cd". An
    // unpaired surrogate becomes U+FFFD (EF BF BD), and a trailing odd byte of UCS-2 is dropped.
    const std::vector<Case> cases = {
        {"empty", {}, ""},
        {"UCS-2 ASCII", ucs2(u"abc"), "abc"},
        {"UCS-2 odd last byte ignored", ucs2(u"ab") + std::vector<uint8_t>{'c'}, "ab"},
        {"UCS-2 non-ASCII after ASCII", ucs2(u"a\u00e9\u20acb"), "a\xC3\xA9\xE2\x82\xAC" "b"},
        {"UCS-2 0x80 in the high byte is not ASCII", ucs2(u"\u0161x"), "\xC5\xA1x"},
        {"UCS-2 surrogate pair", ucs2(u"x\U0001F600y"), "x\xF0\x9F\x98\x80y"},
        {"UCS-2 unpaired high, then ASCII", ucs2(u"\xD83Dz"), "\xEF\xBF\xBDz"},
        {"UCS-2 unpaired low", ucs2(u"\xDE00z"), "\xEF\xBF\xBDz"},
        {"UCS-2 high surrogate at the end", ucs2(u"a\xD83D"), "a\xEF\xBF\xBD"},
        {"compressed marker only", kCompressed, ""},
        {"compressed ASCII", kCompressed + bytes(longAscii), longAscii},
        {"compressed Latin-1 inside a long run", kCompressed + bytes("abcdefghij\xE9klmnopqrs"),
         "abcdefghij\xC3\xA9klmnopqrs"},
        {"compressed, UCS-2, compressed", kCompressed + bytes("ab") + std::vector<uint8_t>{0} + ucs2(u"\u20ac") +
                                              std::vector<uint8_t>{0} + bytes("cd"),
         "ab\xE2\x82\xAC" "cd"},
        {"a high surrogate before a compressed segment is unpaired",
         kCompressed + std::vector<uint8_t>{0} + ucs2(u"\xD83D") + std::vector<uint8_t>{0} + bytes("q"),
         "\xEF\xBF\xBDq"},
        {"pair inside an uncompressed segment", kCompressed + std::vector<uint8_t>{0} + ucs2(u"\U0001F601"),
         "\xF0\x9F\x98\x81"},  // D83D DE01: no 00 byte, as a writer would choose
        {"ends on a mode switch", kCompressed + bytes("ab") + std::vector<uint8_t>{0}, "ab"},
        {"FF FE not at the start is UCS-2", std::vector<uint8_t>{'a', 0, 0xFF, 0xFE}, "a\xEF\xBB\xBF"},
    };
    std::string reused = std::string(300, '#');  // longer than any case: must be replaced, not appended to
    for (const Case& c : cases) {
        // Each failure then reports which case it came from.
        SCOPED_TRACE(c.what);
        // Both entry points must decode identically. The Into form must also replace whatever the
        // string held before.
        EXPECT_EQ(decodeText(c.stored.data(), c.stored.size()), c.utf8);
        decodeTextInto(c.stored.data(), c.stored.size(), reused);
        EXPECT_EQ(reused, c.utf8);
    }
}

}  // namespace
}  // namespace tolvane::jet
