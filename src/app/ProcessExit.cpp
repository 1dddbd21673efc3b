#include "app/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

namespace tolvane::app {
namespace {

ProcessExit& installed() {
    static ProcessExit fn;
    return fn;
}

}  // namespace

void exitProcess(int status) {
    if (installed()) {
        installed()(status);
        return;
    }
    // No window or library gets to run shutdown code: the user asked to quit
    // now, even with other windows open. Only buffered output is written out.
    std::fflush(nullptr);
    std::_Exit(status);
}

void setProcessExit(ProcessExit replacement) { installed() = std::move(replacement); }

}  // namespace tolvane::app
