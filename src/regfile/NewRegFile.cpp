#include "regfile/NewRegFile.h"

TFNewRegFile* FNewRegFile = nullptr;

TFNewRegFile::TFNewRegFile(QWidget* parent) : QDialog(parent) {
    Label1 = new QLabel(this);
    GGen = new QPushButton(this);
    GUpd = new QPushButton(this);
}
