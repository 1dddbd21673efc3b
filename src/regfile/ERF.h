/*
 * A dialog with one line edit and two push buttons, held as public pointers and parented to it,
 * plus a global instance pointer.
 */
#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
class TFERF : public QDialog {
    Q_OBJECT
public:
    explicit TFERF(QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;
    QPushButton* GAdd = nullptr;
    QPushButton* GDelete = nullptr;
};

extern TFERF* FERF;
