// The CSV/TXT loader through the import (loadKeyFile), one table row per rule.
#include <gtest/gtest.h>

#include "GridDump.h"
#include "keylist/Import.h"
#include "support/TestPaths.h"

namespace tolvane::keylist {
namespace {

using test::dumpGrid;

// One loader rule: a named file content and the dump its import must give.
struct LoaderCase {
    const char* name;
    std::string file;
    std::string dump;  // empty: the import must fail
};

// Writes the bytes to a temporary "keys.csv", imports it into grid and returns the dump; an import
// error passes through to the caller.
std::string load(const std::string& bytes, KeyGrid& grid) {
    test::TempDir dir;
    const auto path = dir / "keys.csv";
    test::writeFile(path, bytes);
    loadKeyFile(grid, QString::fromStdString(path.string()));
    return dumpGrid(grid);
}

// The UTF-8 byte order mark.
const std::string kBom8 = "\xEF\xBB\xBF";

// Each dump starts with the column and row counts, which include the grid's first column and first
// row, then one tab-separated line per key row; "a,b,c", "1,2,3,4,5", "w,x,y,z" has at most 5
// fields and 3 lines, hence "6 4".
const LoaderCase kCases[] = {
    {"DashJoinedKeys", "ABCDE-FGHIJ-KLMNO\r\nPQRST-UVWXY-ZABCD\r\n", "4 3\nABCDE\tFGHIJ\tKLMNO\nPQRST\tUVWXY\tZABCD\n"},
    {"ShortLinesLeaveEmptyCells", "a,b,c\n1,2,3,4,5\nw,x,y,z\n", "6 4\na\tb\tc\t\t\n1\t2\t3\t4\t5\nw\tx\ty\tz\t\n"},
    {"OneLineHighestCount", "ab;cd", "3 2\nab\tcd\n"},
    {"NoCandidateOneColumnLeadingBlanksGo", "  KEY1\nKEY2 \n", "2 3\nKEY1\nKEY2 \n"},
    {"QuotedFieldKeepsDelimiter", "a,\"b,c\",d\ne,f,g\n", "4 3\na\tb,c\td\ne\tf\tg\n"},
    {"DoubledQuotesAndBlanksBeforeQuote", "  \"say \"\"hi\"\"\",x\n1,2\n", "3 3\nsay \"hi\"\tx\n1\t2\n"},
    {"TextAfterClosingQuoteKept", "\"ab\"cd,e\nf,g\n", "3 3\nabcd\te\nf\tg\n"},
    {"UnclosedQuoteRunsToLineEnd", "\"ab,c\nd,e\n", "3 3\nab,c\t\nd\te\n"},
    {"ThreeLineEnds", "a\rb\nc\r\nd", "2 5\na\nb\nc\nd\n"},
    {"CrAtEndAddsNoLine", "a\r", "2 2\na\n"},
    {"EmptyLinesGiveEmptyRows", "a,b\n\nc,d\n\n", "3 5\na\tb\n\t\nc\td\n\t\n"},
    {"OnlyLineEnds", "\n\n", "2 3\n\n\n"},
    {"TrailingDelimiterAddsNoField", "a,b,\nc,d,\n", "3 3\na\tb\nc\td\n"},
    {"TwoTrailingDelimitersOneEmptyField", "a,b,,\nc,d,,\n", "4 3\na\tb\t\nc\td\t\n"},
    {"VerticalTabBecomesCrLf", "a\vb,c\nd,\"e\vf\"\n", "3 3\na\\r\\nb\tc\nd\te\\r\\nf\n"},
    {"BlankLastFieldKeepsOneBlank", "a,   \nb,  ,c\n", "4 3\na\t \t\nb\t\tc\n"},
    // Detection: doubled characters do not count in the first pass ...
    {"DoubledNotCountedFirstPass", "a,,b;c\nd,e;f\n", "3 3\na,,b\tc\nd,e\tf\n"},
    // ... but do in the second, when the first finds nothing.
    {"SecondPassCountsDoubled", "a,,b\nc,,d\n", "4 3\na\t\tb\nc\t\td\n"},
    {"MoreOftenBeatsEarlier", "a;b;c,d\ne;f;g,h\n", "4 3\na\tb\tc,d\ne\tf\tg,h\n"},
    {"EarlierWinsTie", "a;b,c\nd;e,f\n", "3 3\na;b\tc\nd;e\tf\n"},
    {"ThirdPassHighestCount", "a|b|c\nd#e\n", "4 3\na\tb\tc\nd#e\t\t\n"},
    {"TabDelimiter", "a\tb\nc\td\n", "3 3\na\tb\nc\td\n"},
    // Encodings: marks select UTF-8 / UTF-16; otherwise Windows-1252.
    {"Utf8Mark", kBom8 + "K\xC3\xA9Y,\xE2\x82\xAC\n", "3 2\nK\xC3\xA9Y\t\xE2\x82\xAC\n"},
    {"AnsiWithoutMark", "K\xE9Y,\x80\n", "3 2\nK\xC3\xA9Y\t\xE2\x82\xAC\n"},
    {"Utf8WithoutMarkReadAsAnsi", "\xC3\xA9\n", "2 2\n\xC3\x83\xC2\xA9\n"},
    {"Utf16LeMark", std::string("\xFF\xFE" "A\0,\0B\0\r\0\n\0=\0\xAC\x20", 16), "3 3\nA\tB\n=\xE2\x82\xAC\t\n"},
    {"Utf16BeMark", std::string("\xFE\xFF\0A\0;\0B\xD8\x3D\xDE\x00", 12), "3 2\nA\tB\xF0\x9F\x98\x80\n"},
    {"KeyWithLessThanStripsBeforeIt", "ab<cd\nef\n", "2 3\nab\nef\n"},
    {"ZeroBytesLeavesResetGrid", "", "2 2\n\n"},
    // Failures.
    {"OnlyUtf8Mark", kBom8, ""},
    {"OnlyUtf16Mark", "\xFF\xFE", ""},
    {"OddByteAfterUtf16Mark", std::string("\xFF\xFE" "A\0B", 5), ""},
    {"UnpairedSurrogate", std::string("\xFF\xFE" "A\0\x00\xDC", 6), ""},
    {"HighSurrogateAtEnd", std::string("\xFF\xFE" "A\0\x3D\xD8", 6), ""},
    {"InvalidUtf8AfterMark", kBom8 + "ab\xC3(\n", ""},
    {"OverlongUtf8", kBom8 + "\xC0\xAF\n", ""},
    {"TruncatedUtf8AtEnd", kBom8 + "ab\xE2\x82", ""},
    {"BinaryNul", std::string("ab\0cd\n", 6), ""},
    {"Utf16WithoutMark", std::string("A\0B\0", 4), ""},
};

class LoaderTable : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderTable, LoadsAsExpected) {
    const LoaderCase& c = GetParam();
    KeyGrid grid;
    // An empty dump marks a case that must fail; the grid must then be the reset 2 x 2 grid, with
    // no text kept from the partial load.
    if (c.dump.empty()) {
        EXPECT_THROW(load(c.file, grid), ImportError);
        EXPECT_EQ(dumpGrid(grid), "2 2\n\n");
        EXPECT_EQ(grid.Cell(1, 0), QString());
        EXPECT_EQ(grid.Cell(1, 1), QString());
    } else {
        EXPECT_EQ(load(c.file, grid), c.dump);
    }
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Rules, LoaderTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same text must load the same whatever the chunk boundaries: a file
// larger than the reader's 1 MiB chunk, with CR LF pairs and multi-byte
// characters straddling them.
TEST(Loader, LargeUtf8FileAcrossChunks) {
    // Every line carries multi-byte characters and a CR LF, so chunk boundaries fall at varied
    // points inside them.
    std::string file = kBom8;
    std::string expected;
    const int lines = 70000;
    for (int i = 0; i < lines; ++i) {
        const std::string key = "\xC3\xA9" + std::to_string(i) + "\xE2\x82\xAC";
        file += key + ";x\r\n";
        expected += key + "\tx\n";
    }
    KeyGrid grid;
    // Two fields per line give 3 columns, and the first row adds one to the line count.
    EXPECT_EQ(load(file, grid), "3 " + std::to_string(lines + 1) + "\n" + expected);
}

TEST(Loader, TenMegabyteLine) {
    // One 10,000,000-character field must load whole; the grid has the first row plus two lines
    // and the first column plus one field.
    const std::string line(10 * 1000 * 1000, 'K');
    KeyGrid grid;
    load(line + "\nAB\n", grid);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.GetStrippedCell(1, 1).size(), 10 * 1000 * 1000);
    EXPECT_EQ(grid.GetStrippedCell(1, 2), "AB");
}

TEST(Loader, WideLineWithManyShortLinesStaysSmall) {
    // 200,000 columns on line one and 200,000 one-field lines: a dense layout
    // would need 4e10 cells; the tail flags keep it near the file's size.
    std::string file(200000, ',');
    // "x", 199,999 commas and "y" make 200,000 fields, so 200,001 columns; this line, the 200,000
    // short lines and the first row give 200,002 rows.
    file[0] = 'x';
    file += "y\n";
    for (int i = 0; i < 200000; ++i) file += "k\n";
    test::TempDir dir;
    test::writeFile(dir / "wide.csv", file);
    KeyGrid grid;
    loadKeyFile(grid, QString::fromStdString((dir / "wide.csv").string()));
    EXPECT_EQ(grid.ColCount(), 200001);
    EXPECT_EQ(grid.RowCount(), 200002);
    // The last key cell of the last row lies past that line's only field, yet holds the centring
    // suffix: the loader gives one to every key cell.
    EXPECT_EQ(grid.Cell(200000, 200001), centringSuffix());
    EXPECT_EQ(grid.GetStrippedCell(1, 200001), "k");
    // The bound keeps memory near the file's size rather than rows times columns.
    EXPECT_LT(grid.StorageBytes(), 20u * 1000 * 1000);
}

// Neither a missing path nor a folder loads, and the grid is left reset.
TEST(Loader, UnreadableFileAndFolderFail) {
    test::TempDir dir;
    KeyGrid grid;
    EXPECT_THROW(loadKeyFile(grid, QString::fromStdString((dir / "missing.csv").string())), ImportError);
    EXPECT_THROW(loadKeyFile(grid, QString::fromStdString(dir.path().string())), ImportError);
    EXPECT_EQ(dumpGrid(grid), "2 2\n\n");
}

// Called directly, LoadFromCSV with origin (0,0) places the first field in the first cell and adds
// no centring suffix to what it stores.
TEST(Loader, MaxRowsAndOriginOfTheRawLoader) {
    test::TempDir dir;
    test::writeFile(dir / "k.csv", "a,b\nc,d\ne,f\n");
    KeyGrid grid;  // 7 x 2 at start-up; the loader never lowers the column count
    grid.SetCsvOrigin(0, 0);
    grid.LoadFromCSV(QString::fromStdString((dir / "k.csv").string()), 2);
    // The file has three lines, but only the two rows asked for are read; the start-up 7 columns
    // stay although the file needs two.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.ColCount(), 7);
    EXPECT_EQ(grid.Cell(0, 0), "a");
    EXPECT_EQ(grid.Cell(1, 1), "d");
}

}  // namespace
}  // namespace tolvane::keylist
