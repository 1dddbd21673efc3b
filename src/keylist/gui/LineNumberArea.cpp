/*
 * Forwards the gutter's size hint and painting to its CodeView, which holds the text and line
 * metrics.
 */
#include "keylist/gui/LineNumberArea.h"

#include "keylist/gui/CodeView.h"

namespace tolvane::keylist {

LineNumberArea::LineNumberArea(CodeView* view) : QWidget(view), view_(view) {}

QSize LineNumberArea::sizeHint() const { return QSize(view_->gutterWidth(), 0); }

void LineNumberArea::paintEvent(QPaintEvent* event) { view_->paintGutter(event); }

}  // namespace tolvane::keylist
