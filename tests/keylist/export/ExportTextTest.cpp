// The plain-text rules: key lines, how the view keeps added lines, and the
// bytes that "Save as..." writes.
#include <gtest/gtest.h>

#include "ExportTestGrid.h"
#include "SavedBytes.h"
#include "keylist/ExportText.h"
#include "platform/CodePage.h"

namespace tolvane::keylist {
namespace {

using test::fillGrid;
using test::savedBytes;

TEST(KeyLine, JoinsStrippedCellsWithHyphens) {
    struct Case {
        const char* what;
        std::vector<QString> cells;
        QString line;
    };
    const std::vector<Case> cases = {
        {"one key column has no hyphen", {u"ABCDE"_qs}, u"ABCDE"_qs},
        {"three groups", {u"AAAAA"_qs, u"BBBBB"_qs, u"CCCCC"_qs}, u"AAAAA-BBBBB-CCCCC"_qs},
        {"empty first cell", {u""_qs, u"B"_qs, u"C"_qs}, u"-B-C"_qs},
        {"empty middle cell", {u"A"_qs, u""_qs, u"C"_qs}, u"A--C"_qs},
        {"empty last cell", {u"A"_qs, u"B"_qs, u""_qs}, u"A-B-"_qs},
        {"markup is stripped", {u"A<b>B</b>"_qs, u"C"_qs}, u"AB-C"_qs},
    };
    for (const Case& c : cases) {
        KeyGrid grid;
        fillGrid(grid, {c.cells});
        EXPECT_EQ(keyLine(grid, 1), c.line) << c.what;
        std::string ansi;
        appendKeyLineAnsi(grid, 1, ansi);
        EXPECT_EQ(ansi, c.line.toStdString()) << c.what;
    }
}

TEST(ViewLines, TabBecomesFourBlanksCarriageReturnSplitsLineFeedIsDropped) {
    struct Case {
        QString added;
        QString kept;
    };
    const std::vector<Case> cases = {
        {u"plain"_qs, u"plain\n"_qs},
        {u""_qs, u"\n"_qs},
        {u"a\tb"_qs, u"a    b\n"_qs},
        {u"a\r\nb"_qs, u"a\nb\n"_qs},
        {u"a\rb\r"_qs, u"a\nb\n\n"_qs},
        {u"a\nb"_qs, u"ab\n"_qs},
    };
    for (const Case& c : cases) {
        QString out;
        appendViewLines(out, c.added);
        EXPECT_EQ(out, c.kept) << c.added.toStdString();

        // The byte path (tolvane-cli) gives the bytes the window saves.
        QStringList lines = out.split(u'\n');
        lines.removeLast();
        std::string bytes;
        appendSavedLinesAnsi(platform::toAnsi(c.added), bytes);
        EXPECT_EQ(bytes, savedBytes(lines)) << c.added.toStdString();
    }
}

TEST(SavedBytes, TrimsLineEndsAndEndsEveryLineWithCrLf) {
    EXPECT_EQ(savedBytes({}), "");
    EXPECT_EQ(savedBytes({u"key  "_qs, u"  inner blank\t "_qs, u""_qs}), "key\r\n  inner blank\r\n\r\n");
    // Control characters count as blanks at a line's end, not inside it.
    EXPECT_EQ(savedBytes({QString::fromUtf16(u"a\x01\x1f b\x01")}), "a\x01\x1f b\r\n");
    // Windows-1252: the euro sign is 0x80, a character outside it becomes '?'.
    EXPECT_EQ(savedBytes({QString::fromUtf16(u"\u20ac\u00e9\u4e2d")}), "\x80\xe9?\r\n");
}

}  // namespace
}  // namespace tolvane::keylist
