#pragma once
#include "platform/Ui.h"

namespace tolvane::platform {

// The real dialogs, built from Qt's own widgets so that they look the same on
// every platform and run under the offscreen platform too.
class QtUi : public Ui {
public:
    // The program keeps nothing between runs: from here on, Qt's own
    // settings (the file dialogs' state) stay in memory.
    QtUi();
    MsgResult messageBox(const MessageBoxRequest& request) override;
    bool runFileDialog(FileDialog& dialog) override;
    InputBoxResult inputBox(const QString& title, const QString& prompt, const QString& initial) override;
    void shellOpen(const QString& target) override;
    QString connectionPrompt(const QString& initial) override;
};

}  // namespace tolvane::platform
