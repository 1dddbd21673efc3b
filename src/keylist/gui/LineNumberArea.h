#pragma once
// The line-number gutter at the left edge of a CodeView.
#include <QWidget>

namespace tolvane::keylist {

class CodeView;

class LineNumberArea : public QWidget {
    Q_OBJECT
public:
    explicit LineNumberArea(CodeView* view);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CodeView* view_;
};

}  // namespace tolvane::keylist
