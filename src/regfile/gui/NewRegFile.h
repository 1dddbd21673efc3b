#pragma once
// The create/append window: writes the whole key grid into a new
// registration file (GGen, "Generate") or appends it to an existing one
// (GUpd, "Append"). The main window picks the mode by setting the caption,
// the subtitle Label1 and which button is visible, then calls exec().
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "platform/Ui.h"
#include "regfile/RegFileRun.h"

class TFNewRegFile : public QDialog {
    Q_OBJECT
public:
    explicit TFNewRegFile(QWidget* parent = nullptr);

    QLabel* LHeading = nullptr;
    QLabel* Label1 = nullptr;  // subtitle
    QLineEdit* EFileName = nullptr;  // not typeable: filled by its button's save dialog
    QToolButton* EFileNameButton = nullptr;
    QLineEdit* EIDString = nullptr;
    QPushButton* GGen = nullptr;
    QPushButton* GUpd = nullptr;

    tolvane::platform::FileDialog SaveDialog1;

public slots:
    void GGenClick();
    void GUpdClick();
    void EFileNameButtonClick();

protected:
    // Return starts the mode's button: whichever of GGen and GUpd the opening
    // command made visible becomes the default button.
    void showEvent(QShowEvent* event) override;

private:
    class WindowFront;  // the window's answers, progress and messages during a run
    void run(tolvane::regfile::RunMode mode);
};

extern TFNewRegFile* FNewRegFile;
