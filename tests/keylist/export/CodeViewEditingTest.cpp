// Editing the export view by keyboard and mouse: typing, line breaks,
// deleting, selecting, copy and paste, and the gutter and scroll ranges.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "keylist/gui/CodeView.h"

namespace tolvane::keylist {
namespace {

using Pos = CodeView::Pos;

// Sends only the press, with no release, straight to the view, so the view handles it before this
// returns; type() passes key code 0 and puts the character in the text.
void key(CodeView& view, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(&view, &press);
}
void type(CodeView& view, const QString& text) {
    // Each character goes as its own key press with code 0, so the view inserts by the event's
    // text, not its key code.
    for (QChar c : text) key(view, 0, Qt::NoModifier, QString(c));
}
void click(CodeView& view, Pos at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The middle of the character cell just before `at`'s column.
    const QFontMetrics m(view.font());
    // Every column is taken as one 'M' wide after a 4-pixel margin; with 'M' 8 pixels wide, column
    // 2 gives x = 4 + 16 + 1 = 21. The line is counted from the first visible line, so a scrolled
    // view still hits the right line.
    const QPointF point(4 + m.horizontalAdvance(u'M') * at.column + 1,
                        4 + (at.line - view.firstVisibleLine()) * m.lineSpacing() + m.lineSpacing() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, point, view.viewport()->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, mods);
    // The point is in viewport coordinates, so the press goes to the viewport and not to the view.
    QApplication::sendEvent(view.viewport(), &press);
}

class CodeViewEditing : public ::testing::Test {
protected:
    // Shown, focused and given one event pass before each test, so key events reach the view and
    // its size and scroll ranges are set when the tests read them.
    void SetUp() override {
        view.resize(400, 200);
        view.show();
        view.setFocus();
        QApplication::processEvents();
    }
    CodeView view;
};

TEST_F(CodeViewEditing, TypesBreaksAndDeletesLikeATextEditor) {
    type(view, u"SELECT 1"_qs);
    key(view, Qt::Key_Return, Qt::NoModifier, u"\r"_qs);
    type(view, u"FROMx"_qs);
    // Return, Backspace and Tab carry their control characters as text; Backspace removes the
    // typed "x" and Tab stays a literal tab in the line.
    key(view, Qt::Key_Backspace, Qt::NoModifier, u"\b"_qs);
    key(view, Qt::Key_Tab, Qt::NoModifier, u"\t"_qs);
    type(view, u"t"_qs);
    EXPECT_EQ(view.lines(), QStringList({u"SELECT 1"_qs, u"FROM\tt"_qs}));

    // Home, then Backspace joins the two lines; Delete at the end does nothing.
    key(view, Qt::Key_Home);
    key(view, Qt::Key_Backspace, Qt::NoModifier, u"\b"_qs);
    EXPECT_EQ(view.lines(), QStringList({u"SELECT 1FROM\tt"_qs}));
    // The cursor stays at the join point: column 8, the length of "SELECT 1".
    EXPECT_EQ(view.cursorPosition(), Pos({0, 8}));
    key(view, Qt::Key_End);
    key(view, Qt::Key_Delete);
    EXPECT_EQ(view.lines(), QStringList({u"SELECT 1FROM\tt"_qs}));

    // Deleting everything leaves an empty text, which saves as no bytes.
    key(view, Qt::Key_A, Qt::ControlModifier);
    key(view, Qt::Key_Delete);
    // An empty text has no lines, not one empty line.
    EXPECT_EQ(view.lineCount(), 0);
    // On an empty text none of these keys moves the cursor or adds a line.
    for (int k : {Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Right, Qt::Key_Backspace}) key(view, k);
    EXPECT_EQ(view.cursorPosition(), Pos({0, 0}));
    EXPECT_EQ(view.lineCount(), 0);
}

TEST_F(CodeViewEditing, SelectsWithKeysAndMouseAndCopiesAndPastes) {
    view.setLines({u"alpha"_qs, u"beta"_qs, u"gamma"_qs});
    QApplication::processEvents();
    // The Shift-click keeps the anchor at {0, 2} and selects up to {1, 3}, which is "pha", a line
    // feed and "bet".
    click(view, {0, 2});
    click(view, {1, 3}, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), u"pha\nbet"_qs);
    // Shift+Right moves the selection end to {1, 4}, taking the whole of "beta".
    key(view, Qt::Key_Right, Qt::ShiftModifier);
    key(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"pha\nbeta"_qs);

    // Paste replaces the selection.
    view.setCursorPosition({2, 0});
    key(view, Qt::Key_Down, Qt::ShiftModifier);  // no line below: stays
    key(view, Qt::Key_End, Qt::ShiftModifier);
    key(view, Qt::Key_V, Qt::ControlModifier);
    // The selection was all of "gamma"; the pasted "pha\nbeta" splits into two lines in its place.
    EXPECT_EQ(view.lines(), QStringList({u"alpha"_qs, u"beta"_qs, u"pha"_qs, u"beta"_qs}));

    // Cut takes the selection to the clipboard.
    view.setCursorPosition({0, 0});
    view.setCursorPosition({1, 0}, /*keepAnchor=*/true);
    key(view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"alpha\n"_qs);
    EXPECT_EQ(view.lines(), QStringList({u"beta"_qs, u"pha"_qs, u"beta"_qs}));

    view.selectAll();
    EXPECT_EQ(view.selectedText(), u"beta\npha\nbeta"_qs);
}

TEST_F(CodeViewEditing, LongLinesScrollInsteadOfWrappingAndTheCursorStaysOnScreen) {
    QStringList lines;
    for (int i = 0; i < 5000; ++i) lines << u"%1 "_qs.arg(i).repeated(i == 4000 ? 100 : 1);
    view.setLines(lines);
    QApplication::processEvents();
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);  // no word wrap
    EXPECT_GT(view.gutterWidth(), QFontMetrics(view.font()).horizontalAdvance(u"5000"_qs));

    key(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.cursorPosition().line, 4999);
    // Ctrl+End scrolls so that the last line is the last visible one.
    EXPECT_EQ(view.firstVisibleLine() + view.visibleLineCount(), 5000);
    view.setCursorPosition({4000, 500});
    EXPECT_LE(view.firstVisibleLine(), 4000);
    EXPECT_GT(view.firstVisibleLine() + view.visibleLineCount(), 4000);
    EXPECT_GT(view.horizontalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace tolvane::keylist
