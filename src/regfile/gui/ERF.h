#pragma once
// The entry editing window: opens one registration file, reports how many
// entries it holds, and adds or deletes the entry of one typed key. Each
// operation uses a table object of its own and releases it before it ends.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Ui.h"

namespace tolvane::platform {
class ProgressWindow;
}

class TFERF : public QDialog {
    Q_OBJECT
public:
    explicit TFERF(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;  // the file, as last chosen with "Open..."
    QPushButton* Button1 = nullptr;  // "Open..."
    QLineEdit* EPersonalKey = nullptr;  // ID string, used exactly as typed
    QPushButton* GAdd = nullptr;
    QPushButton* GDelete = nullptr;
    QPushButton* GCheck = nullptr;  // "Check key list...", enabled with add and delete

    tolvane::platform::FileDialog OpenDialog1;
    tolvane::platform::FileDialog OpenKeyList;
    tolvane::platform::FileDialog SaveMissingKeys;
    tolvane::platform::ProgressWindow* CheckProgress = nullptr;  // the key list check's progress

public slots:
    void Button1Click();
    void GAddClick();
    void GDeleteClick();
    void GCheckClick();

private:
    // Add, delete and the key list check are enabled and disabled together, never one alone.
    void setEditing(bool enabled);
};

extern TFERF* FERF;
