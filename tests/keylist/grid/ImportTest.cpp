// The import's steps after the load, its message, and repeated imports.
#include <gtest/gtest.h>

#include "GridDump.h"
#include "keylist/Import.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

namespace tolvane::keylist {
namespace {

QString pathOf(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Numbers 1 to 62 map to the single character 'A' + n - 1, through '~'. From 63 the number itself
// is written.
TEST(Import, HeaderLetters) {
    EXPECT_EQ(headerLetters(1), "A");
    EXPECT_EQ(headerLetters(26), "Z");
    EXPECT_EQ(headerLetters(27), "[");
    EXPECT_EQ(headerLetters(32), "`");
    EXPECT_EQ(headerLetters(33), "a");
    EXPECT_EQ(headerLetters(62), "~");
    EXPECT_EQ(headerLetters(63), "63");
    EXPECT_EQ(headerLetters(1000), "1000");
}

// The widest row has 5 cells, so there are 5 data columns, A to E. The corner cell stays empty,
// and column 0 holds the row numbers.
TEST(Import, WritesHeadersRowNumbersAndSuffixes) {
    test::TempDir dir;
    test::writeFile(dir / "k.csv", "a,b,c\n1,2,3,4,5\n");
    KeyGrid grid;
    loadKeyFile(grid, pathOf(dir / "k.csv"));
    const QString& s = centringSuffix();
    EXPECT_EQ(grid.Cell(0, 0), QString());
    EXPECT_EQ(grid.Cell(1, 0), "A" + s);
    EXPECT_EQ(grid.Cell(5, 0), "E" + s);
    EXPECT_EQ(grid.Cell(0, 1), "1" + s);
    EXPECT_EQ(grid.Cell(0, 2), "2" + s);
    EXPECT_EQ(grid.Cell(1, 1), "a" + s);
    // Row 1 has only 3 cells, so its columns 4 and 5 hold the suffix alone.
    EXPECT_EQ(grid.Cell(4, 1), s);  // missing cells hold the suffix alone
    // RowText joins the key cells with no separator and without the suffix.
    EXPECT_EQ(grid.RowText(1), "abc");
    EXPECT_EQ(grid.RowText(2), "12345");
}

TEST(Import, ZeroByteFileGivesOneEmptyCell) {
    test::TempDir dir;
    test::writeFile(dir / "empty.csv", "");
    KeyGrid grid;
    loadKeyFile(grid, pathOf(dir / "empty.csv"));
    // Even an empty file gives one data row and one data column, so the grid is 2 by 2.
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(1, 0), "A" + centringSuffix());
    EXPECT_EQ(grid.Cell(0, 1), "1" + centringSuffix());
    EXPECT_EQ(grid.Cell(1, 1), centringSuffix());
}

TEST(Import, SmallerFileAfterLargerLeavesNothingBehind) {
    test::TempDir dir;
    test::writeFile(dir / "big.csv", "a,b,c,d\ne,f,g,h\ni,j,k,l\n");
    test::writeFile(dir / "small.csv", "x\n");
    KeyGrid grid;
    loadKeyFile(grid, pathOf(dir / "big.csv"));
    loadKeyFile(grid, pathOf(dir / "small.csv"));
    // The second load shrinks the grid to the small file's 2 by 2.
    EXPECT_EQ(test::dumpGrid(grid), "2 2\nx\n");
    // Cells outside the new bounds read back empty.
    EXPECT_EQ(grid.Cell(2, 1), QString());
    EXPECT_EQ(grid.Cell(1, 2), QString());
}

// A file of megabytes whose text outgrows the room reserved from its size
// (each Windows-1252 letter takes two bytes as UTF-8): the grid's buffers
// grow while it loads and keep every line.
TEST(Import, LargeFileOutgrowingItsReservedRoom) {
    constexpr int kLines = 200000;
    std::string bytes;
    // Each line is 12 bytes of 0xE9, which become 24 bytes as UTF-8, then ';' and "K" with the
    // line's index. The ';' splits each line into two columns.
    for (int i = 0; i < kLines; ++i) bytes += std::string(12, '\xE9') + ";K" + std::to_string(i) + "\n";
    test::TempDir dir;
    test::writeFile(dir / "big.csv", bytes);
    KeyGrid grid;
    loadKeyFile(grid, pathOf(dir / "big.csv"));
    ASSERT_EQ(grid.ColCount(), 3);
    ASSERT_EQ(grid.RowCount(), kLines + 1);
    const QString letters(12, QChar(0xE9));
    // Checks the first rows, the middle and the last two, so a loss at a buffer's growth would
    // show.
    for (const int r : {1, 2, kLines / 2, kLines - 1, kLines}) {
        EXPECT_EQ(grid.Cell(0, r), QString::number(r) + centringSuffix());
        // Row r holds the key of line r - 1, since lines are counted from 0.
        EXPECT_EQ(grid.RowText(r), letters + "K" + QString::number(r - 1));
    }
    EXPECT_EQ(grid.Cell(2, kLines), "K" + QString::number(kLines - 1) + centringSuffix());
}

TEST(Import, RunImportShowsTheMessageOnFailure) {
    test::TempDir dir;
    // A file holding only a UTF-8 byte order mark must fail to load.
    test::writeFile(dir / "bom.csv", "\xEF\xBB\xBF");
    test::writeFile(dir / "ok.csv", "k1\nk2\n");
    KeyGrid grid;
    {
        test::ScriptedUi ui;
        EXPECT_TRUE(runImport(grid, pathOf(dir / "ok.csv")));
        // A successful import shows no message at all.
        EXPECT_TRUE(ui.calls().empty());
    }
    test::ScriptedUi ui;
    ui.expectMessage("Cannot load data!\n\nFile must be in CSV (Text) format!", "Import error",
                     test::MsgIcon::Error);
    // runImport shows the error itself and reports failure as false, not as a thrown Error.
    EXPECT_FALSE(runImport(grid, pathOf(dir / "bom.csv")));
    EXPECT_TRUE(ui.allMet());
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].message.buttons, test::MsgButtons::Ok);
    // After the failure the grid is left at 2 by 2 with one empty data cell.
    EXPECT_EQ(test::dumpGrid(grid), "2 2\n\n");
    EXPECT_EQ(grid.Cell(1, 0), QString());  // no header letters after a failure
}

}  // namespace
}  // namespace tolvane::keylist
