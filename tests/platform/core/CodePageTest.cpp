#include <gtest/gtest.h>

#include "platform/CodePage.h"

using tolvane::platform::fromAnsi;
using tolvane::platform::toAnsi;

TEST(CodePage, MapsWindows1252AndReplacesTheRest) {
    struct Case {
        QString text;
        std::string bytes;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), "abc"},
        {QString::fromUtf8("\xe2\x82\xac"), "\x80"},           // euro sign
        {QString::fromUtf8("\xc3\xa4\xc3\xb6"), "\xe4\xf6"},   // a and o umlaut
        {QString::fromUtf8("\xd0\x96"), "?"},                  // Cyrillic Zhe
        {QString::fromUtf8("\xf0\x9f\x98\x80"), "?"},          // one character outside the BMP
        {QString::fromUtf8("\xc2\x81"), "\x81"},               // an unassigned byte round-trips
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toAnsi(c.text), c.bytes) << c.text.toStdString();
        if (c.bytes != "?") {
            EXPECT_EQ(fromAnsi(c.bytes), c.text);
        }
    }
}

TEST(CodePage, Utf8InputMatchesUtf16Input) {
    const std::string utf8 = "K\xc3\xa4y\xe2\x82\xac\xd0\x96\xff";  // last byte is invalid UTF-8
    std::string out;
    tolvane::platform::appendAnsiFromUtf8(utf8, out);
    EXPECT_EQ(out, "K\xe4y\x80??");
}
