// Entry point of the GUI program: the application object, every window once,
// then the message loop. The process normally ends inside the main window's
// close confirmation; an error that escapes start-up is shown and the program
// still returns 0, except a failed allocation: shown where a message box can
// still be made, else written to standard error, and status 2.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "app/gui/Application.h"
#include "app/ErrorDisplay.h"
#include "app/gui/Startup.h"
#include "platform/Error.h"
#include "platform/MainThread.h"

namespace {

constexpr int kExitOutOfMemory = 2;

bool isOutOfMemory(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<tolvane::app::Application> app;
    try {
        tolvane::platform::adoptMainThread();
        app = std::make_unique<tolvane::app::Application>(argc, argv);
        tolvane::app::startUp();
        app->exec();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Only an application object that was made whole can show a box (one
        // whose construction failed may leave Qt's instance pointer behind).
        if (app) {
            tolvane::app::showError(error);  // never throws: falls back to standard error itself
        } else if (isOutOfMemory(error)) {
            std::fprintf(stderr, "%s\n", tolvane::jet::kOutOfMemory);
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(tolvane::app::innermostMessage(error)));
        }
        if (isOutOfMemory(error)) return kExitOutOfMemory;
    }
    return 0;
}
