#pragma once
// The application's error display: what the user sees of an error that no
// command handler caught. A modal box with an error icon and OK, titled with
// the application title, showing the innermost error's message.
#include <QString>
#include <exception>
#include <functional>

namespace tolvane::app {

// The executable's file name up to its first ".", every character after the
// first in lower case ("/opt/bin/TOLVANE.EXE" -> "Tolvane").
QString applicationTitle(const QString& executablePath);
// The title for this process's own executable.
QString applicationTitle();

// `message` followed by "." when its last character sorts after "."
// (so a message ending in a letter or digit gets a full stop).
QString withFullStop(const QString& message);

// The message of the innermost error (following std::nested_exception) that
// has a non-empty one ("Out of memory" for a failed allocation); a fixed
// text when none has.
QString innermostMessage(std::exception_ptr error);

// Shows `error` in the error display. Never throws.
void showError(std::exception_ptr error);

// Runs `work`; an exception escaping it is shown by the error display and
// swallowed (the program goes on). Returns whether `work` ran to its end.
bool runShowingErrors(const std::function<void()>& work);

}  // namespace tolvane::app
