#pragma once
// The file checksum window: the user picks a file and reads its SHA-256
// digest text. Created once at start-up and shown modally from the main
// window; the last path and digest stay on show until the next file.
#include <QDialog>

#include "platform/Ui.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFChecksum : public QDialog {
    Q_OBJECT
public:
    explicit TFChecksum(QWidget* parent = nullptr);

    // "Open...": choose a file, show its path, then its digest. An open error
    // is not caught here (the application's error display shows it); the new
    // path is on show by then and Memo1 keeps its text.
    void Button1Click();

    QLabel* LTitle;
    QLabel* LSubtitle;
    QLabel* LFileName;
    QPlainTextEdit* Memo1;
    QPushButton* AdvGlowButton4;
    tolvane::platform::FileDialog O1;
};

extern TFChecksum* FChecksum;
