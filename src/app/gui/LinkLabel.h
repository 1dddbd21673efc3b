#pragma once
// A label drawn as a link (navy, underlined, hand cursor) that reports a
// left-button click.
#include <QLabel>

namespace tolvane::app {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

}  // namespace tolvane::app
