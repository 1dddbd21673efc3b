#pragma once
// The export window's text view: an editable text in a fixed font, without
// word wrap, with a line-number gutter and switchable SQL highlighting.
//
// The text lives in a LineStore (UTF-8 bytes and one span per line) and the
// view paints only the lines on screen, laying out and highlighting each as it
// paints it. So a build of a million lines costs the store's append per line
// and nothing per line on screen. Editing is kept simple: typing, deleting,
// line breaks, cut, copy and paste, with no undo.
#include <QAbstractScrollArea>
#include <QFont>
#include <QStringList>
#include <QTimer>

#include "keylist/CodeViewLineStore.h"
#include "keylist/gui/SqlHighlighter.h"

class QTextLayout;

namespace tolvane::keylist {

class LineNumberArea;

// The first of `preferredFamilies` that is of fixed pitch here, else the
// system's fixed-pitch family, else any installed family of fixed pitch.
QFont fixedPitchFont(const QStringList& preferredFamilies, int pixelSize);

class CodeView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Highlighting { None, Sql };
    using Pos = LineStore::Pos;

    explicit CodeView(QWidget* parent = nullptr);

    void setHighlighting(Highlighting mode);
    Highlighting highlighting() const { return mode_; }
    const SqlHighlighter& highlighter() const { return highlighter_; }

    // The text. An empty view has no lines; "" is one empty line only when
    // it was added as such.
    const LineStore& store() const { return store_; }
    QStringList lines() const { return store_.lines(); }
    qsizetype lineCount() const { return store_.lineCount(); }
    void setLines(const QStringList& lines);
    // The whole text replaced by `text`, split into lines at its line breaks.
    void setPlainText(const QString& text);
    void clearLines();
    // Room for this many more lines (a build knows its row count).
    void reserveLines(qsizetype lines) { store_.reserveLines(lines); }
    // Adds a line as the export builds do (LineStore::appendAddedLine).
    void appendAddedLine(QStringView added);
    void appendAsciiLine(std::string_view ascii);  // LineStore::appendAsciiLine
    // Removes trailing blanks from every line (what "Save as..." saves).
    void trimLineEnds();

    // Cursor and selection; the selection runs from the anchor to the cursor.
    Pos cursorPosition() const { return cursor_; }
    void setCursorPosition(Pos pos, bool keepAnchor = false);
    bool hasSelection() const { return anchor_ != cursor_; }
    QString selectedText() const { return store_.text(anchor_, cursor_); }
    void selectAll();
    void copy() const;
    void cut();
    void paste();
    // Replaces the selection by `text`, as typing does.
    void insertText(const QString& text);

    // The first line on screen and how many lines fit on it.
    qsizetype firstVisibleLine() const;
    int visibleLineCount() const;

    // The gutter's width for the current line count.
    int gutterWidth() const;
    void paintGutter(QPaintEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab types a tab character instead of moving the focus.
    bool focusNextPrevChild(bool) override { return false; }

private:
    // The text changed: scroll ranges and gutter follow soon (once per burst
    // of changes, so a build does not pay for them per line).
    void textChanged();
    void updateScrollRanges();
    void layoutLine(const QString& text, QTextLayout& layout) const;
    Pos posAt(QPoint viewportPoint) const;
    int xOf(Pos pos) const;  // in text coordinates (no scrolling)
    void ensureCursorVisible();
    bool moveByKey(QKeyEvent* event);
    Pos stepped(Pos pos, int direction) const;  // one character left or right

    LineStore store_;
    SqlHighlighter highlighter_;
    LineNumberArea* gutter_ = nullptr;
    QTimer rangesTimer_;
    Highlighting mode_ = Highlighting::Sql;
    Pos cursor_;
    Pos anchor_;
    int charWidth_ = 8;
    int lineHeight_ = 16;
};

}  // namespace tolvane::keylist
