#pragma once
// How the close confirmation ends the process. The real one ends it at once
// (no window is closed, no destructor runs); tests put in their own.
#include <functional>

namespace tolvane::app {

using ProcessExit = std::function<void(int status)>;

// Ends the process with `status` through the installed function.
void exitProcess(int status);
// Installs `replacement`; an empty function restores the real exit.
void setProcessExit(ProcessExit replacement);

}  // namespace tolvane::app
