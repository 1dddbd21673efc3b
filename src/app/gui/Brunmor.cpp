// Entry point of the GUI program: the application object, every window once,
// then the message loop. The process normally ends inside the main window's
// close confirmation; an error that escapes start-up is shown and the program
// still returns 0.
#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/gui/Application.h"
#include "app/ErrorDisplay.h"
#include "app/gui/Startup.h"

int main(int argc, char** argv) {
    std::unique_ptr<tolvane::app::Application> app;
    try {
        app = std::make_unique<tolvane::app::Application>(argc, argv);
        tolvane::app::startUp();
        app->exec();
    } catch (...) {
        if (QCoreApplication::instance()) {
            tolvane::app::showError(std::current_exception());
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(tolvane::app::innermostMessage(std::current_exception())));
        }
    }
    return 0;
}
