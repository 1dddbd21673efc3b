// Paths as text: every UTF-16 name, unpaired surrogates included, comes back
// from its text unchanged; bytes that no name gives read as U+FFFD.
#include <gtest/gtest.h>

#include "jet/file/PathText.h"

namespace tolvane::jet::file {
namespace {

TEST(PathText, EveryUtf16NameComesBackFromItsText) {
    const struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u"reg file.mdb", "reg file.mdb"},
        {u"caf\u00e9", "caf\xc3\xa9"},
        {u"\u043a\u043b\u044e\u0447 \u9375", "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87 \xe9\x8d\xb5"},
        {u"\U0001F511", "\xf0\x9f\x94\x91"},                    // a pair is one character
        {std::u16string(1, char16_t(0xD800)), "\xed\xa0\x80"},  // lone surrogates keep their unit
        {std::u16string(1, char16_t(0xDC80)) + u"a", "\xed\xb2\x80" "a"},
        {std::u16string{char16_t(0xDBFF), u'x', char16_t(0xDC00)}, "\xed\xaf\xbf" "x" "\xed\xb0\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8FromUtf16(c.utf16), c.utf8);
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16);
    }
}

TEST(PathText, BytesThatNoNameGivesReadAsReplacementCharacters) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\xff" "a", u"\uFFFDa"},
        {"a\xc3", u"a\uFFFD"},                  // cut at the end
        {"\xc3" "A", u"\uFFFDA"},              // not followed by a continuation byte
        {"\x80", u"\uFFFD"},                    // a continuation byte alone
        {"\xf4\x90\x80\x80", u"\uFFFD"},        // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
}

TEST(PathText, APathAndItsTextNameTheSameFile) {
    const std::string text = "folder/\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87 \xe9\x8d\xb5.mdb";
    EXPECT_EQ(pathText(pathFromText(text)), text);
    EXPECT_EQ(pathFromText(text).filename(), pathFromText("\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87 \xe9\x8d\xb5.mdb"));
}

}  // namespace
}  // namespace tolvane::jet::file
