/*
 * Keeps two Ui implementations, neither owned, and picks one for each dialog; showMessage packs
 * its arguments into a MessageBoxRequest, leaving ownerless false, and sends it to that pick.
 */
#include "platform/Ui.h"

#include "platform/Error.h"

namespace tolvane::platform {
namespace {
Ui* g_current = nullptr;
Ui* g_program = nullptr;
}  // namespace

Ui& ui() {
    if (g_current) return *g_current;
    if (g_program) return *g_program;
    // Thrown on every call while neither pointer is set.
    throw Error("This program has no windows to show a dialog in");
}

void setUi(Ui* replacement) { g_current = replacement; }

void setProgramUi(Ui* programUi) { g_program = programUi; }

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
