#pragma once
// The one error type that the file, database and network layers raise. Its
// message is UTF-8 text meant for the user; the application's error display
// shows it as it stands (adding a full stop where one is missing). It is the
// storage engine's error type, so that a handler catching it catches the
// engine's failures too. messageOf() gives the text of any exception
// ("Out of memory" for a failed allocation).
#include "jet/Error.h"

namespace tolvane {

using Error = jet::Error;
using jet::messageOf;

}  // namespace tolvane
