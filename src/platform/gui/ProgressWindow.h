#pragma once
// The progress window of a bulk run: a small borderless box with a caption
// line, the bar P1 and a tiny "x" in its top right corner that asks the
// running operation to stop. "x" only records the request (`pause`); the
// operation asks its question the next time it looks (WindowBulkFront).
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "platform/gui/SmoothProgressBar.h"

namespace tolvane::platform {

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    QLabel* LCaption = nullptr;
    SmoothProgressBar* P1 = nullptr;
    QPushButton* Button1 = nullptr;  // "x"

    // The cancel request: set by "x", read and cleared by the running operation.
    bool pause = false;

public slots:
    void Button1Click();

protected:
    // Escape would close the window under a running operation; only "x" cancels.
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tolvane::platform
