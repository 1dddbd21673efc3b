#pragma once
#include <QDialog>
#include <QLabel>
#include <QPushButton>
class TFNewRegFile : public QDialog {
    Q_OBJECT
public:
    explicit TFNewRegFile(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
    QPushButton* GGen = nullptr;
    QPushButton* GUpd = nullptr;
};

extern TFNewRegFile* FNewRegFile;
