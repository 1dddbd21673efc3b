// SQL highlighting: what gets coloured, and that the view paints the colours
// of the lines it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include "keylist/gui/CodeView.h"
#include "keylist/gui/SqlHighlighter.h"

namespace tolvane::keylist {
namespace {

// The pieces of `text` that the highlighter gives `format`.
QStringList piecesWith(const QString& text, const SqlHighlighter& hl, const QTextCharFormat& format) {
    // Collects, in the order formatLine gives them, the substrings whose range format equals
    // `format`.
    QStringList out;
    for (const QTextLayout::FormatRange& r : hl.formatLine(text))
        if (r.format == format) out << text.mid(r.start, r.length);
    return out;
}

TEST(SqlHighlighter, ColoursKeywordsStringsNumbersAndIdentifiers) {
    // The digits 12 appear three times: inside the string, alone, and in x12. Only the one
    // standing alone should count as a number.
    const QString text = u"insert INTO `Serials` ([Key Col]) VALUES ('it''s -- 12', 12, 3.5, x12); -- note"_qs;
    SqlHighlighter hl;
    using T = SqlHighlighter::Token;
    // Keywords are matched without regard to case: "insert" and "INTO" both count.
    EXPECT_EQ(piecesWith(text, hl, hl.format(T::Keyword)), QStringList({u"insert"_qs, u"INTO"_qs, u"VALUES"_qs}));
    EXPECT_EQ(piecesWith(text, hl, hl.format(T::Identifier)), QStringList({u"`Serials`"_qs, u"[Key Col]"_qs}));
    // The doubled quote does not end the string, and the "--" inside it does not start a comment.
    EXPECT_EQ(piecesWith(text, hl, hl.format(T::String)), QStringList({u"'it''s -- 12'"_qs}));
    EXPECT_EQ(piecesWith(text, hl, hl.format(T::Number)), QStringList({u"12"_qs, u"3.5"_qs}));
    EXPECT_EQ(piecesWith(text, hl, hl.format(T::Comment)), QStringList({u"-- note"_qs}));
    // An unclosed block comment still gives one range covering the line.
    EXPECT_TRUE(hl.formatLine(u"/* open comment"_qs).size() == 1);
}

// Pixels of the keyword colour (blue, bold) in the view's picture.
int keywordPixels(CodeView& view) {
    const QImage image = view.viewport()->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when blue is above 150 while red and green are below 80.
            n += c.blue() > 150 && c.red() < 80 && c.green() < 80;
        }
    return n;
}

TEST(CodeView, PaintsTheHighlightingOfTheLinesOnScreenAndScrollsToTheEnd) {
    CodeView view;
    view.resize(600, 300);
    view.show();
    QStringList lines;
    // 20000 numbered INSERT lines, far more than fit in the 300-pixel view.
    for (int i = 0; i < 20000; ++i) lines << u"INSERT INTO Serials (SerialKey) VALUES ('%1');"_qs.arg(i);
    view.setLines(lines);
    view.setHighlighting(CodeView::Highlighting::Sql);
    QApplication::processEvents();
    EXPECT_GT(keywordPixels(view), 0);

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(view.firstVisibleLine() + view.visibleLineCount(), 20000);
    EXPECT_GT(keywordPixels(view), 0);

    view.setHighlighting(CodeView::Highlighting::None);
    // Switching off highlighting removes the colour without any event processing in between.
    EXPECT_EQ(keywordPixels(view), 0);
    // Changing the highlighting leaves the lines unchanged.
    EXPECT_EQ(view.lines(), lines);
}

TEST(CodeView, CountsLinesLikeTheExportText) {
    CodeView view;
    EXPECT_EQ(view.lineCount(), 0);
    EXPECT_TRUE(view.lines().isEmpty());
    view.appendAddedLine(u""_qs);  // one empty line added
    EXPECT_EQ(view.lines(), QStringList({u""_qs}));
    // The CR splits the line and the LF is dropped, so "c" and "\td" join. The tab then becomes
    // four blanks, giving "c    d".
    view.appendAddedLine(u"b\rc\n\td"_qs);
    EXPECT_EQ(view.lines(), QStringList({u""_qs, u"b"_qs, u"c    d"_qs}));
    view.clearLines();
    EXPECT_EQ(view.lineCount(), 0);
}

}  // namespace
}  // namespace tolvane::keylist
