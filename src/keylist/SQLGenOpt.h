/*
 * Declares a QDialog subclass built from a parent widget, plus an extern global pointer to it.
 */
#pragma once
#include <QDialog>

class TFSQLGenOpt : public QDialog {
    Q_OBJECT
public:
    explicit TFSQLGenOpt(QWidget* parent = nullptr);

};

extern TFSQLGenOpt* FSQLGenOpt;
