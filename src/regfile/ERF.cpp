/*
 * Global dialog pointer, null until set, and a constructor that creates the dialog's three child
 * widgets.
 */
#include "regfile/ERF.h"

TFERF* FERF = nullptr;

TFERF::TFERF(QWidget* parent) : QDialog(parent) {
    Edit1 = new QLineEdit(this);
    GAdd = new QPushButton(this);
    GDelete = new QPushButton(this);
}
