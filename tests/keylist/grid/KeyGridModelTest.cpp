// The grid's model and view set-up on the offscreen platform.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>

#include "keylist/Import.h"
#include "keylist/gui/KeyGridModel.h"
#include "support/TestPaths.h"

namespace tolvane::keylist {
namespace {

// The model shows the grid without its first column and first row, so the loaded 4 x 3 grid
// appears as 3 columns by 2 rows, each cell giving its stripped text.
TEST(KeyGridModel, ShowsStrippedTextsCentredWithHeaders) {
    test::TempDir dir;
    test::writeFile(dir / "k.csv", "ABCDE-FGHIJ-KLMNO\nPQRST-UVWXY-ZA<B\n");
    KeyGrid grid;
    KeyGridModel model(&grid);
    // The model leaves out the grid's first column and first row, so 7 x 2 becomes 6 columns by 1
    // row.
    EXPECT_EQ(model.rowCount(), 1);  // the start-up grid: 7 x 2
    EXPECT_EQ(model.columnCount(), 6);
    // The spy is attached before the load, so the count covers both the load and reload: the
    // change must reach views as one reset.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    loadKeyFile(grid, QString::fromStdString((dir / "k.csv").string()));
    model.reload();
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "ABCDE");
    // The loader stores "ZA<B" with the centring suffix after it, and stripping that whole text
    // leaves "ZA", as the suffix cases in the strip test show.
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "ZA");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    // Columns are lettered from A and rows numbered from 1, so model row 1 is labelled "2".
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "A");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "C");
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), "2");
    // Nothing in the model can be edited: the flags carry no editable bit and setData returns
    // false.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), "X"));
}

TEST(KeyGridModel, ViewHasItsSizesAndNoEditing) {
    KeyGrid grid;
    KeyGridModel model(&grid);
    QTableView view;
    view.setModel(&model);
    configureKeyGridView(&view);
    view.resize(427, 398);
    view.show();
    EXPECT_EQ(view.horizontalHeader()->sectionSize(0), 60);
    EXPECT_EQ(view.horizontalHeader()->height(), 22);
    EXPECT_EQ(view.verticalHeader()->width(), 46);
    EXPECT_EQ(view.verticalHeader()->sectionSize(0), 22);
    // Key columns start at 60 pixels; the user may widen one to read a long group.
    EXPECT_EQ(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    // Rows keep one fixed height, unlike the key columns.
    EXPECT_EQ(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(view.showGrid());
}

TEST(KeyGridModel, HeaderColumnWidensToTheLargestRowNumber) {
    test::TempDir dir;
    KeyGrid grid;
    KeyGridModel model(&grid);
    QTableView view;
    view.setModel(&model);
    configureKeyGridView(&view);
    view.show();
    EXPECT_EQ(view.verticalHeader()->width(), kHeaderColumnWidth);  // "1" fits the design width

    std::string lines;
    // One million one-field lines give model rows up to 1,000,000, whose label "1000000" is wider
    // than the design width.
    for (int i = 0; i < 1000000; ++i) lines += "K\n";
    test::writeFile(dir / "million.txt", lines);
    loadKeyFile(grid, QString::fromStdString((dir / "million.txt").string()));
    model.reload();
    const int width = view.verticalHeader()->width();
    // The width is what rowNumberColumnWidth gives for the largest row number, and it never drops
    // below kHeaderColumnWidth.
    EXPECT_EQ(width, rowNumberColumnWidth(&view, 1000000));
    EXPECT_GE(width, kHeaderColumnWidth);
    // The widest number fits inside the section's margins.
    const int margin = view.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view.verticalHeader());
    EXPECT_LE(view.verticalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("1000000")) + 2 * margin, width);
    // Widening the number column leaves the key columns at their design width.
    EXPECT_EQ(view.horizontalHeader()->sectionSize(0), kKeyColumnWidth);
}

}  // namespace
}  // namespace tolvane::keylist
