#pragma once
// The one check that keeps the windows from blocking on a special file: a
// FIFO without a writer holds open() or read() up until some other process
// writes, a device can deliver without end, and a folder is no file at all.
// Every file a window reads or writes (chosen in a file dialog, or named by
// a field that a dialog filled) is opened through openRegularFile or asked
// about with regularFileProblem first, so such a file fails at once with the
// opener's own message, as tolvane-cli refuses it.
#include <QStringView>
#include <string>

namespace tolvane::platform {

// Empty when `path` names a regular file or nothing at all (which the
// opener reports itself); otherwise the reason in the system's words ("Is a
// directory", "Not a regular file"). Never opens the file.
std::string regularFileProblem(QStringView path);

// open(2) of `path` with `flags` (O_CLOEXEC and O_NOCTTY added), refusing
// anything but a regular file without waiting: the open itself does not
// block (O_NONBLOCK, cleared again once the file is known to be regular).
// Returns the descriptor, or -1 with errno set (EISDIR for a folder, EINVAL
// for any other special file; regularFileProblem words them).
int openRegularFile(QStringView path, int flags, int mode = 0666);

// openRegularFile for reading a file that other programs may keep open, and
// write, while we read it; on Windows the file is shared for reading,
// writing and deletion, which the C library's open does not offer.
int openRegularFileToRead(QStringView path);

// The reason text of an errno from openRegularFile.
std::string openFailureText(int errnum);

}  // namespace tolvane::platform
