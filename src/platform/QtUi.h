#pragma once
#include "platform/Ui.h"

namespace tolvane::platform {

// The real dialogs, built from Qt's own widgets so that they look the same on
// every platform and run under the offscreen platform too.
class QtUi : public Ui {
public:
    MsgResult messageBox(const MessageBoxRequest& request) override;
    bool runFileDialog(FileDialog& dialog) override;
    InputBoxResult inputBox(const QString& title, const QString& prompt, const QString& initial) override;
    void shellOpen(const QString& target) override;
    QString connectionPrompt(const QString& initial) override;
};

// "Desc|*.txt|Desc2|*.sql" to Qt's "Desc (*.txt);;Desc2 (*.sql)".
QString qtFilterFromVcl(const QString& filter);

}  // namespace tolvane::platform
