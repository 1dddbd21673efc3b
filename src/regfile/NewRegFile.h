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

private:
    struct RunMode;
    static const RunMode& createMode();
    static const RunMode& appendMode();
    // Set-up, guarded section and ending shared by both modes. Create writes
    // the template inside the guarded section, before the rows.
    void run(const RunMode& mode, const QString& path);
    // The row loop over the key grid; false when the user cancelled.
    bool writeGridRows(const RunMode& mode);
    void finishRun(const RunMode& mode, bool succeeded);
};

extern TFNewRegFile* FNewRegFile;
