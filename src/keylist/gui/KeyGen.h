#pragma once
// The key generator window: how many keys, their shape and alphabet, and
// optionally a registration file whose entries the new keys must avoid.
// "Generate" asks first when the key grid holds keys, then makes the batch
// under a progress window whose "x" stops it, and, when it succeeds, puts it
// into the key grid and closes the window accepted; the main window then
// shows the grid. A refusal, a failure or a stop leaves the window open and
// the grid unchanged; refusals and failures are message boxes.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <functional>

#include "keylist/KeyGenerator.h"
#include "platform/Ui.h"

namespace tolvane::platform {
class ProgressWindow;
}

class TFKeyGen : public QDialog {
    Q_OBJECT
public:
    explicit TFKeyGen(QWidget* parent = nullptr);

    // Reads a registration file's entries for avoidance (the key list
    // library cannot read registration files itself); raises tolvane::Error
    // with a message for the user. Set once at start-up.
    using AvoidanceSource =
        std::function<tolvane::keylist::KeyGenerator::Avoid(const QString& regFile, const QString& idString)>;
    AvoidanceSource avoidanceSource;

    QSpinBox* ECount = nullptr;      // 1 .. 10,000,000
    QSpinBox* EGroups = nullptr;     // 1 .. 8, 3
    QSpinBox* ELength = nullptr;     // 1 .. 16, 5
    QLineEdit* EAlphabet = nullptr;  // the default alphabet
    QLineEdit* EAvoidFile = nullptr;  // empty: avoid nothing
    QToolButton* EAvoidFileButton = nullptr;
    QLineEdit* EIDString = nullptr;  // trimmed, as create and append trim it
    tolvane::platform::ProgressWindow* Progress = nullptr;  // shown while a batch is made
    QPushButton* GGen = nullptr;     // "Generate"

    tolvane::platform::FileDialog OpenDialog1;

    tolvane::keylist::KeyFormat format() const;

public slots:
    void GGenClick();
    void EAvoidFileButtonClick();
    // Refused while a batch is being made: the close box and Esc wait for it.
    void reject() override;

private:
    void setRunning(bool running);
    bool running_ = false;
};

extern TFKeyGen* FKeyGen;
