#include "keylist/CodeView.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include "keylist/ExportText.h"
#include "keylist/LineNumberArea.h"
#include "keylist/SqlHighlighter.h"

namespace tolvane::keylist {

namespace {

QFont viewFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (QFontInfo(font).fixedPitch()) return font;
    // No Courier New here: the system's fixed-pitch family at the same size.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(13);
    return fixed;
}

// Lines beyond the screen's edges that are highlighted too, so that a small
// scroll shows coloured lines at once.
constexpr int kHighlightMargin = 8;

}  // namespace

CodeView::CodeView(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(viewFont());
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * kViewTabWidth);

    // Attached while the document is empty, so nothing is scheduled for the
    // whole text; then cut off from edits: this view decides which lines to
    // highlight (only those on screen).
    highlighter_ = new SqlHighlighter(document());
    document()->disconnect(SIGNAL(contentsChange(int, int, int)), highlighter_);

    gutter_ = new LineNumberArea(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateGutterWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeView::onUpdateRequest);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { highlightVisibleLines(); });

    highlightTimer_.setSingleShot(true);
    highlightTimer_.setInterval(0);
    connect(&highlightTimer_, &QTimer::timeout, this, &CodeView::highlightVisibleLines);
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!highlighting_) highlightTimer_.start();
    });
    updateGutterWidth();
}

void CodeView::setHighlighting(Highlighting mode) {
    mode_ = mode;
    highlighter_->setActive(mode == Highlighting::Sql);
    // Every block's stamp is now out of date; those on screen are redone now,
    // the others when they come into view.
    highlighter_->setGeneration(highlighter_->generation() + 1);
    highlightTimer_.start();
}

QStringList CodeView::lines() const {
    QStringList out;
    const QTextDocument* doc = document();
    if (doc->isEmpty() && !oneEmptyLine_) return out;
    out.reserve(doc->blockCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) out.append(b.text());
    return out;
}

int CodeView::lineCount() const {
    const QTextDocument* doc = document();
    if (doc->isEmpty() && !oneEmptyLine_) return 0;
    return doc->blockCount();
}

void CodeView::setLines(const QStringList& lines) {
    setPlainText(lines.join(QLatin1Char('\n')));
    oneEmptyLine_ = lines.size() == 1 && lines.front().isEmpty();
}

void CodeView::clearLines() {
    clear();
    oneEmptyLine_ = false;
}

void CodeView::appendViewText(const QString& viewText) {
    if (viewText.isEmpty()) return;
    // viewText ends with '\n'; the document holds line breaks between lines only.
    QStringView body = QStringView(viewText).chopped(1);
    const bool startsNewLine = !document()->isEmpty() || oneEmptyLine_;
    // Added lines are not undoable (a build replaces the whole text anyway):
    // recording them would cost more time and memory than the text itself.
    QTextDocument* doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (startsNewLine) cursor.insertText(QStringLiteral("\n"));
    if (!body.isEmpty()) cursor.insertText(body.toString());
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    oneEmptyLine_ = doc->isEmpty();
}

int CodeView::gutterWidth() const {
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10) ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void CodeView::updateGutterWidth() { setViewportMargins(gutterWidth(), 0, 0, 0); }

void CodeView::onUpdateRequest(const QRect& rect, int dy) {
    if (dy)
        gutter_->scroll(0, dy);
    else
        gutter_->update(0, rect.y(), gutter_->width(), rect.height());
    if (rect.contains(viewport()->rect())) updateGutterWidth();
}

void CodeView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    gutter_->setGeometry(QRect(cr.left(), cr.top(), gutterWidth(), cr.height()));
    highlightVisibleLines();
}

void CodeView::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    highlightVisibleLines();
}

void CodeView::paintGutter(QPaintEvent* event) {
    QPainter painter(gutter_);
    painter.fillRect(event->rect(), QColor(0xEE, 0xEE, 0xEE));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int lineHeight = fontMetrics().height();
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top())
            painter.drawText(0, top, gutter_->width() - 4, lineHeight, Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        block = block.next();
        top += height;
    }
}

void CodeView::highlightVisibleLines() {
    if (highlighting_ || !isVisible()) return;
    highlighting_ = true;
    QTextBlock block = firstVisibleBlock();
    for (int i = 0; i < kHighlightMargin && block.previous().isValid(); ++i) block = block.previous();
    const int lineHeight = std::max(1, fontMetrics().height());
    const int count = viewport()->height() / lineHeight + 2 * kHighlightMargin + 2;
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next())
        if (!highlighter_->isCurrent(block)) highlighter_->rehighlightBlock(block);
    highlighting_ = false;
}

}  // namespace tolvane::keylist
