/*
 * Implements a scrolling text view that keeps its text in a line store and lays out only the lines
 * on screen, anew on each paint, with optional SQL colouring. Vertical scrolling counts lines and
 * horizontal scrolling counts pixels. A zero-interval timer gathers a burst of text changes into
 * one update of the scroll ranges and gutter width. Cursor and anchor are line and column pairs
 * with the selection between them; moves mostly go through setCursorPosition, and edits replace
 * the selection through insertText.
 */
#include "keylist/gui/CodeView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

#include "keylist/ExportText.h"
#include "keylist/gui/LineNumberArea.h"

namespace tolvane::keylist {

namespace {

// Every character of the text advances alike: the font says it is of fixed
// pitch, and the narrowest and widest letters measure the same.
bool isMonospaced(const QFont& font) {
    if (!QFontInfo(font).fixedPitch()) return false;
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char('M'));
    return metrics.horizontalAdvance(QLatin1Char('i')) == width && metrics.horizontalAdvance(QLatin1Char('W')) == width &&
           metrics.horizontalAdvance(QLatin1Char('.')) == width;
}

// Every candidate gets the pixel size and a typewriter, fixed-pitch request, so it is measured as
// it will be shown.
QFont atSize(QFont font, int pixelSize) {
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QFont viewFont() {
    // Static: the font search runs once, for the first view built, and later calls copy the
    // result.
    static const QFont font = fixedPitchFont({QStringLiteral("Courier New")}, 13);
    return font;
}

// Space between the gutter and the text, and above the first line.
constexpr int kTextMargin = 4;

// Letters, digits and underscore make up the words a double click selects.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

QFont fixedPitchFont(const QStringList& preferredFamilies, int pixelSize) {
    // A family name is matched to whatever the machine has, and what stands
    // in for it may be a face of mixed widths: each candidate is measured.
    for (const QString& family : preferredFamilies) {
        const QFont font = atSize(QFont(family), pixelSize);
        if (isMonospaced(font)) return font;
    }
    // Second choice is the platform's fixed-width font; third, each installed family that reports
    // fixed pitch, in the font database's order.
    const QFont system = atSize(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixelSize);
    if (isMonospaced(system)) return system;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family)) continue;
        const QFont font = atSize(QFont(family), pixelSize);
        if (isMonospaced(font)) return font;
    }
    return system;  // no fixed-pitch face installed at all
}

CodeView::CodeView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(viewFont());
    const QFontMetrics metrics(font());
    // charWidth_ and lineHeight_ are kept at 1 or more; lineHeight_ divides pixel heights in
    // visibleLineCount and posAt.
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    {
        // The height a laid-out line takes, as a text document stacks them.
        QTextLayout sample(QStringLiteral("M"), font());
        sample.beginLayout();
        const QTextLine line = sample.createLine();
        sample.endLayout();
        // Rounded up so rows never overlap: a 15.2 px line takes 16 px.
        lineHeight_ = std::max(1, qCeil(line.height()));
    }
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Painted by paintGutter and placed in the left viewport margin by updateScrollRanges.
    gutter_ = new LineNumberArea(this);
    rangesTimer_.setSingleShot(true);
    // Zero interval: ranges are recomputed once the event loop next runs, after a burst of
    // changes, not after each one.
    rangesTimer_.setInterval(0);
    connect(&rangesTimer_, &QTimer::timeout, this, &CodeView::updateScrollRanges);
    // Sets the gutter margin and ranges for the empty text before the first show.
    updateScrollRanges();
}

void CodeView::setHighlighting(Highlighting mode) {
    mode_ = mode;
    viewport()->update();
}

void CodeView::setLines(const QStringList& lines) {
    store_.clear();
    store_.reserveLines(lines.size());
    for (const QString& l : lines) store_.appendLine(l);
    // The cursor keeps its place if the new text still has it, else clamp moves it inside; setting
    // the anchor equal drops any selection.
    cursor_ = anchor_ = store_.clamp(cursor_);
    textChanged();
}

void CodeView::setPlainText(const QString& text) {
    store_.setText(text);
    cursor_ = anchor_ = Pos{};
    textChanged();
}

void CodeView::clearLines() {
    store_.clear();
    cursor_ = anchor_ = Pos{};
    textChanged();
}

void CodeView::appendAddedLine(QStringView added) {
    // While an update is pending, later appended lines only enter the store; the pending range
    // update and repaint see them all.
    store_.appendAddedLine(added);
    // isActive is cheap; restarting the timer per line is not.
    if (!rangesTimer_.isActive()) textChanged();
}

void CodeView::appendAsciiLine(std::string_view ascii) {
    store_.appendAsciiLine(ascii);
    if (!rangesTimer_.isActive()) textChanged();
}

void CodeView::trimLineEnds() {
    // trimLineEnds reports how many lines changed; zero means every position is still valid.
    if (store_.trimLineEnds() == 0) return;
    // Shortened lines may leave a column past the line end, so both ends are clamped.
    cursor_ = store_.clamp(cursor_);
    anchor_ = store_.clamp(anchor_);
    textChanged();
}

void CodeView::textChanged() {
    rangesTimer_.start();
    viewport()->update();
    gutter_->update();
}

int CodeView::gutterWidth() const {
    int digits = 1;
    for (qsizetype n = std::max<qsizetype>(1, lineCount()); n >= 10; n /= 10) ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

// Whole lines below the top margin, never 0: 204 px at 20 px lines gives (204 - 4) / 20 = 10.
int CodeView::visibleLineCount() const { return std::max(1, (viewport()->height() - kTextMargin) / lineHeight_); }

// The scroll bar value is the index of the top line.
qsizetype CodeView::firstVisibleLine() const { return verticalScrollBar()->value(); }

void CodeView::updateScrollRanges() {
    // Stopped because this call does what the pending timeout would.
    rangesTimer_.stop();
    const int gutter = gutterWidth();
    // Margins are reset only when the gutter width changes.
    if (viewportMargins().left() != gutter) setViewportMargins(gutter, 0, 0, 0);
    const QRect cr = contentsRect();
    gutter_->setGeometry(QRect(cr.left(), cr.top(), gutter, viewport()->height()));

    const int visible = visibleLineCount();
    const qsizetype lines = lineCount();
    QScrollBar* v = verticalScrollBar();
    // The top line can go up to lineCount - visible: 100 lines with 10 visible gives 0..90; larger
    // counts are capped at INT_MAX for the int scroll bar.
    v->setRange(0, static_cast<int>(std::clamp<qsizetype>(lines - visible, 0, INT_MAX)));
    v->setPageStep(visible);
    v->setSingleStep(1);
    // Assumes every character is charWidth_ wide, plus the margin on both sides.
    const qsizetype textWidth = store_.widestLine() * charWidth_ + 2 * kTextMargin;
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, static_cast<int>(std::clamp<qsizetype>(textWidth - viewport()->width(), 0, INT_MAX)));
    h->setPageStep(viewport()->width());
    h->setSingleStep(charWidth_);
}

// One unwrapped QTextLine at the origin; painting, hit testing and cursor x all use it, so they
// agree on tab stops and positions.
void CodeView::layoutLine(const QString& text, QTextLayout& layout) const {
    layout.setText(text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(charWidth_ * kViewTabWidth);
    layout.setTextOption(option);
    // SQL formats come from this line's text alone, so any line is coloured without its
    // neighbours.
    if (mode_ == Highlighting::Sql) layout.setFormats(highlighter_.formatLine(text));
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

void CodeView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const qsizetype first = firstVisibleLine();
    const int x0 = kTextMargin - horizontalScrollBar()->value();
    // Anchor and cursor are ordered, so a selection made upwards paints like one made downwards.
    const Pos selFrom = std::min(anchor_, cursor_);
    const Pos selTo = std::max(anchor_, cursor_);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    painter.setPen(palette().color(QPalette::Text));

    for (qsizetype i = first; i < lineCount(); ++i) {
        const int y = kTextMargin + static_cast<int>(i - first) * lineHeight_;
        // Rows stack from the top visible line; those above the exposed area are skipped and the
        // first below ends the loop.
        if (y > area.bottom()) break;
        if (y + lineHeight_ < area.top()) continue;
        const QString text = store_.line(i);
        QTextLayout layout;
        layoutLine(text, layout);
        QList<QTextLayout::FormatRange> selection;
        if (hasSelection() && i >= selFrom.line && i <= selTo.line) {
            const qsizetype from = i == selFrom.line ? selFrom.column : 0;
            const qsizetype to = i == selTo.line ? selTo.column : text.size();
            if (to > from) selection.append({static_cast<int>(from), static_cast<int>(to - from), selected});
            // A selected line break shows as one selected blank after the line.
            if (i < selTo.line) {
                // naturalTextWidth is where the text ends, so the blank sits right after the last
                // character.
                const int endX = x0 + static_cast<int>(layout.lineAt(0).naturalTextWidth());
                painter.fillRect(endX, y, charWidth_, lineHeight_, selected.background());
            }
        }
        layout.draw(&painter, QPointF(x0, y), selection);
        // The cursor shows only with focus; the focus handlers repaint to add or remove it.
        if (i == cursor_.line && hasFocus()) layout.drawCursor(&painter, QPointF(x0, y), static_cast<int>(cursor_.column));
    }
    // With no lines there is no layout to draw a cursor with, so a 1 px bar marks the origin.
    if (lineCount() == 0 && hasFocus()) painter.fillRect(x0, kTextMargin, 1, lineHeight_, palette().color(QPalette::Text));
}

void CodeView::paintGutter(QPaintEvent* event) {
    QPainter painter(gutter_);
    painter.fillRect(event->rect(), QColor(0xEE, 0xEE, 0xEE));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setFont(font());
    const qsizetype first = firstVisibleLine();
    for (qsizetype i = first; i < lineCount(); ++i) {
        const int y = kTextMargin + static_cast<int>(i - first) * lineHeight_;
        if (y > event->rect().bottom()) break;
        // Numbers are 1-based, right-aligned 4 px from the gutter's edge, on the text's rows.
        painter.drawText(0, y, gutter_->width() - 4, lineHeight_, Qt::AlignRight, QString::number(i + 1));
    }
}

void CodeView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Visible line count and viewport width set both ranges, so they follow the new size.
    updateScrollRanges();
}

void CodeView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    updateScrollRanges();
}

// Nothing is shifted by pixels: painting reads the scroll bar values, so a repaint of text and
// gutter is enough.
void CodeView::scrollContentsBy(int, int) {
    viewport()->update();
    gutter_->update();
}

void CodeView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CodeView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

CodeView::Pos CodeView::posAt(QPoint point) const {
    if (lineCount() == 0) return {};
    const int y = point.y() - kTextMargin;
    // A point above the top margin maps one line up: 10 px above the viewport gives y = -14 and
    // line first - 1, then clamped to existing lines.
    const qsizetype line =
        std::clamp<qsizetype>(firstVisibleLine() + std::max(0, y) / lineHeight_ - (y < 0 ? 1 : 0), 0, lineCount() - 1);
    QTextLayout layout;
    layoutLine(store_.line(line), layout);
    // The column comes from the line's own layout at the x the horizontal scroll offsets.
    const int x = point.x() - kTextMargin + horizontalScrollBar()->value();
    return {line, layout.lineAt(0).xToCursor(x)};
}

int CodeView::xOf(Pos pos) const {
    if (lineCount() == 0) return 0;
    QTextLayout layout;
    layoutLine(store_.line(pos.line), layout);
    // Pixel x within the unscrolled line, as the layout places tabs and wide characters.
    return static_cast<int>(layout.lineAt(0).cursorToX(static_cast<int>(pos.column)));
}

void CodeView::setCursorPosition(Pos pos, bool keepAnchor) {
    cursor_ = store_.clamp(pos);
    // With keepAnchor the anchor stays, so the selection stretches to the new cursor.
    if (!keepAnchor) anchor_ = cursor_;
    ensureCursorVisible();
    viewport()->update();
}

void CodeView::ensureCursorVisible() {
    // Ranges may lag behind a change of the text: bring them up to date first.
    if (rangesTimer_.isActive()) updateScrollRanges();
    QScrollBar* v = verticalScrollBar();
    const int visible = visibleLineCount();
    // Scrolls just enough: a cursor above the view becomes the top line, one below becomes the
    // bottom line.
    if (cursor_.line < v->value())
        v->setValue(static_cast<int>(cursor_.line));
    else if (cursor_.line >= v->value() + visible)
        v->setValue(static_cast<int>(cursor_.line - visible + 1));
    QScrollBar* h = horizontalScrollBar();
    const int x = xOf(cursor_) + kTextMargin;
    const int width = viewport()->width();
    // Horizontally it scrolls a quarter width past the cursor: width 400, charWidth_ 8, x 900 at
    // scroll 0 gives 900 + 8 - 400 + 100 = 608.
    if (x < h->value())
        h->setValue(std::max(0, x - width / 4));
    else if (x + charWidth_ > h->value() + width) {
        // The maximum is raised when the target exceeds it, so setValue is not clamped short of
        // the cursor.
        if (x + charWidth_ - width > h->maximum()) h->setMaximum(x + charWidth_ - width);
        h->setValue(x + charWidth_ - width + width / 4);
    }
}

void CodeView::selectAll() {
    // Anchor at the origin, cursor at the end; the view does not scroll.
    anchor_ = {};
    cursor_ = store_.end();
    viewport()->update();
}

void CodeView::copy() const {
    if (hasSelection()) QApplication::clipboard()->setText(selectedText());
}

void CodeView::cut() {
    if (!hasSelection()) return;
    copy();
    // Replacing the copied selection with nothing deletes it.
    insertText(QString());
}

void CodeView::paste() { insertText(QApplication::clipboard()->text()); }

void CodeView::insertText(const QString& text) {
    // Nothing to remove and nothing to add: text and cursor stay as they are.
    if (text.isEmpty() && !hasSelection()) return;
    // The span between anchor and cursor, in either order, is replaced; both ends go to the
    // clamped position store_.replace returns, leaving no selection.
    cursor_ = anchor_ = store_.clamp(store_.replace(anchor_, cursor_, text));
    textChanged();
    ensureCursorVisible();
}

CodeView::Pos CodeView::stepped(Pos pos, int direction) const {
    if (lineCount() == 0) return {};
    const QString line = store_.line(pos.line);
    if (direction < 0) {
        if (pos.column > 0) {
            --pos.column;
            // A surrogate pair is stepped over as one character so the cursor never sits between
            // its halves: in "a" plus a pair (3 units), left from 3 goes to 1, right from 1 to 3.
            if (pos.column > 0 && line[pos.column].isLowSurrogate()) --pos.column;
        } else if (pos.line > 0) {
            --pos.line;
            pos.column = store_.line(pos.line).size();
        }
    } else {
        if (pos.column < line.size()) {
            ++pos.column;
            if (pos.column < line.size() && line[pos.column].isLowSurrogate()) ++pos.column;
        } else if (pos.line + 1 < lineCount()) {
            ++pos.line;
            pos.column = 0;
        }
    }
    return pos;
}

bool CodeView::moveByKey(QKeyEvent* event) {
    struct Move {
        QKeySequence::StandardKey move, select;
    };
    // The switch below picks by index, so this order must match its cases.
    static const Move kMoves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
    };
    for (std::size_t k = 0; k < std::size(kMoves); ++k) {
        // The select sequence is tried first, so a key matching both extends the selection.
        const bool select = event->matches(kMoves[k].select);
        if (!select && !event->matches(kMoves[k].move)) continue;
        Pos to = cursor_;
        // Vertical moves keep the cursor's pixel x rather than its column, so the cursor lines up
        // across tabs.
        const auto vertical = [&](qsizetype lines) {
            if (lineCount() == 0) return;
            const int x = xOf(cursor_);
            to.line = std::clamp<qsizetype>(cursor_.line + lines, 0, std::max<qsizetype>(0, lineCount() - 1));
            QTextLayout layout;
            layoutLine(store_.line(to.line), layout);
            to.column = layout.lineAt(0).xToCursor(x);
        };
        switch (k) {
        // Without Shift, right and left first collapse a selection to its later or earlier end
        // instead of stepping.
        case 0: to = !select && hasSelection() ? std::max(anchor_, cursor_) : stepped(cursor_, +1); break;
        case 1: to = !select && hasSelection() ? std::min(anchor_, cursor_) : stepped(cursor_, -1); break;
        case 2: vertical(1); break;
        case 3: vertical(-1); break;
        // A page is one screen of lines, clamped to the first and last line.
        case 4: vertical(visibleLineCount()); break;
        case 5: vertical(-visibleLineCount()); break;
        case 6: to.column = 0; break;
        case 7: to.column = lineCount() ? store_.line(cursor_.line).size() : 0; break;
        case 8: to = {}; break;
        case 9: to = store_.end(); break;
        }
        if (lineCount() == 0) to = {};
        setCursorPosition(to, select);
        return true;
    }
    return false;
}

void CodeView::keyPressEvent(QKeyEvent* event) {
    // Standard shortcuts are tested before moves and plain typing, so Ctrl+A selects instead of
    // typing.
    if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (event == QKeySequence::Paste) {
        paste();
    } else if (moveByKey(event)) {
    } else if (event->key() == Qt::Key_Backspace || event == QKeySequence::Delete) {
        // Without a selection the cursor steps one character, so the empty insert deletes that
        // character; at the text's start or end the step stays put and nothing is deleted.
        if (!hasSelection()) cursor_ = stepped(cursor_, event->key() == Qt::Key_Backspace ? -1 : +1);
        insertText(QString());
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        insertText(QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Tab && !(event->modifiers() & ~Qt::ShiftModifier)) {
        insertText(QStringLiteral("\t"));
    } else {
        const QString text = event->text();
        const bool printable =
            !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
        // Non-printable text and Control combinations go to the base class and are not accepted
        // here.
        if (!printable || (event->modifiers() & Qt::ControlModifier)) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        insertText(text);
    }
    event->accept();
}

void CodeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    // Shift-click keeps the anchor, so the selection extends to the click.
    setCursorPosition(posAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void CodeView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
    // Dragging past the top or bottom edge scrolls a line per move.
    const QPoint point = event->position().toPoint();
    // setValue clamps to the range, so dragging past the first or last line does not overscroll.
    if (point.y() < 0) verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    if (point.y() > viewport()->height()) verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    setCursorPosition(posAt(point), true);
}

void CodeView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || lineCount() == 0) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const Pos at = posAt(event->position().toPoint());
    const QString line = store_.line(at.line);
    qsizetype from = at.column, to = at.column;
    while (from > 0 && isWordChar(line[from - 1])) --from;
    while (to < line.size() && isWordChar(line[to])) ++to;
    anchor_ = {at.line, from};
    cursor_ = {at.line, to};
    viewport()->update();
}

}  // namespace tolvane::keylist
