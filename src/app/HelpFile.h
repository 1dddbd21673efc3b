#pragma once
// Where "Help" finds the manual. The working directory comes first, as the
// Help command has always looked there; a program started from a desktop
// menu has some other working directory, so the program's own folder and the
// installed documentation folder follow.
#include <QString>

namespace tolvane::app {

// The first of: `kHelpFile` in `workingDir` (returned as the bare name, as
// the shell is given it), in `programDir`, in `programDir`/../share/doc/tolvane.
// When none exists, the bare name: the shell's open then fails quietly.
QString locateHelpFile(const QString& workingDir, const QString& programDir);

// locateHelpFile for this process.
QString helpFileTarget();

}  // namespace tolvane::app
