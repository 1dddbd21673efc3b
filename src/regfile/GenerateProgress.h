/*
 * A progress dialog with a public pause flag, shared through one global pointer.
 */
#pragma once
#include <QDialog>

class TFProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFProgress(QWidget* parent = nullptr);
    bool pause = false;
};

extern TFProgress* FProgress;
