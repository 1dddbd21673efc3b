#pragma once
// The progress window of create and append: a borderless box with a caption
// line, the bar P1 and a tiny "x" that asks the running operation to cancel.
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "regfile/gui/SmoothProgressBar.h"

class TFProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFProgress(QWidget* parent = nullptr);

    QLabel* LCaption = nullptr;
    tolvane::regfile::SmoothProgressBar* P1 = nullptr;
    QPushButton* Button1 = nullptr;  // "x"

    // The cancel request: set by "x", read and cleared by the running operation.
    bool pause = false;

public slots:
    // Only records the request; the operation asks its question when it next looks.
    void Button1Click();

protected:
    // Escape would close the window under a running operation; only "x" cancels.
    void keyPressEvent(QKeyEvent* event) override;
};

extern TFProgress* FProgress;
