#include "app/gui/Application.h"

#include "app/ErrorDisplay.h"
#include "platform/gui/QtUi.h"

namespace tolvane::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    static platform::QtUi real;
    platform::setProgramUi(&real);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // An event whose handler failed counts as not handled; the receiver stays
    // as the error left it and the program goes on.
    runShowingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace tolvane::app
