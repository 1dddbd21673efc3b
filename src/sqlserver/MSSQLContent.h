/*
 * Declares a dialog class with only a constructor, and a global pointer to one.
 */
#pragma once
#include <QDialog>

class TFMSSQLContent : public QDialog {
    Q_OBJECT
public:
    explicit TFMSSQLContent(QWidget* parent = nullptr);

};

extern TFMSSQLContent* FMSSQLContent;
