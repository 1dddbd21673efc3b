/*
 * Declares a dialog with one public name label, and the global pointer other code shares to reach
 * it.
 */
#pragma once
#include <QDialog>
#include <QLabel>
class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* parent = nullptr);
    QLabel* LName = nullptr;
};

extern TFAbout* FAbout;
