#include "platform/Ui.h"

#include "platform/QtUi.h"

namespace tolvane::platform {
namespace {
Ui* g_current = nullptr;
}

Ui& ui() {
    static QtUi real;
    return g_current ? *g_current : real;
}

void setUi(Ui* replacement) { g_current = replacement; }

MsgResult showMessage(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                      MsgResult defaultButton) {
    MessageBoxRequest r;
    r.text = text;
    r.title = title;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return ui().messageBox(r);
}

}  // namespace tolvane::platform
