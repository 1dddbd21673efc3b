// SQL highlighting: what gets coloured, and that the view colours only the
// lines it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "keylist/CodeView.h"
#include "keylist/SqlHighlighter.h"

namespace tolvane::keylist {
namespace {

// The text of `block` covered by formats equal to `format`, as pieces.
QStringList piecesWith(const QTextBlock& block, const QTextCharFormat& format) {
    QStringList out;
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (r.format == format) out << block.text().mid(r.start, r.length);
    return out;
}

TEST(SqlHighlighter, ColoursKeywordsStringsNumbersAndIdentifiers) {
    QTextDocument doc;
    doc.setPlainText(u"insert INTO `Serials` ([Key Col]) VALUES ('it''s -- 12', 12, 3.5, x12); -- note"_qs);
    SqlHighlighter hl(&doc);
    hl.rehighlight();
    const QTextBlock b = doc.firstBlock();
    using T = SqlHighlighter::Token;
    EXPECT_EQ(piecesWith(b, hl.format(T::Keyword)), QStringList({u"insert"_qs, u"INTO"_qs, u"VALUES"_qs}));
    EXPECT_EQ(piecesWith(b, hl.format(T::Identifier)), QStringList({u"`Serials`"_qs, u"[Key Col]"_qs}));
    EXPECT_EQ(piecesWith(b, hl.format(T::String)), QStringList({u"'it''s -- 12'"_qs}));
    EXPECT_EQ(piecesWith(b, hl.format(T::Number)), QStringList({u"12"_qs, u"3.5"_qs}));
    EXPECT_EQ(piecesWith(b, hl.format(T::Comment)), QStringList({u"-- note"_qs}));

    hl.setActive(false);
    hl.rehighlight();
    EXPECT_TRUE(doc.firstBlock().layout()->formats().isEmpty());
}

TEST(CodeView, HighlightsOnlyTheLinesOnScreenAndKeepsAddedLines) {
    CodeView view;
    view.resize(600, 300);
    view.show();
    QStringList lines;
    for (int i = 0; i < 20000; ++i) lines << u"INSERT INTO Serials (SerialKey) VALUES ('%1');"_qs.arg(i);
    view.setLines(lines);
    view.setHighlighting(CodeView::Highlighting::Sql);
    QApplication::processEvents();

    QTextDocument* doc = view.document();
    auto coloured = [](const QTextBlock& b) { return b.layout() && !b.layout()->formats().isEmpty(); };
    EXPECT_TRUE(coloured(doc->firstBlock()));
    EXPECT_FALSE(coloured(doc->lastBlock()));

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(coloured(doc->lastBlock()));

    // Off: the lines on screen lose their colours at once.
    view.setHighlighting(CodeView::Highlighting::None);
    QApplication::processEvents();
    EXPECT_FALSE(coloured(doc->lastBlock()));
    EXPECT_EQ(view.lines(), lines);
}

TEST(CodeView, CountsLinesLikeTheExportText) {
    CodeView view;
    EXPECT_EQ(view.lineCount(), 0);
    EXPECT_TRUE(view.lines().isEmpty());
    view.appendViewText(u"\n"_qs);  // one empty line added
    EXPECT_EQ(view.lines(), QStringList({u""_qs}));
    view.appendViewText(u"b\nc\n"_qs);
    EXPECT_EQ(view.lines(), QStringList({u""_qs, u"b"_qs, u"c"_qs}));
    view.clearLines();
    EXPECT_EQ(view.lineCount(), 0);
}

}  // namespace
}  // namespace tolvane::keylist
