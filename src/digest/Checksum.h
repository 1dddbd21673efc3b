/*
 * Declares TFChecksum, a QDialog with only a constructor, and a global pointer to one.
 */
#pragma once
#include <QDialog>

class TFChecksum : public QDialog {
    Q_OBJECT
public:
    explicit TFChecksum(QWidget* parent = nullptr);

};

extern TFChecksum* FChecksum;
