#pragma once
// The command line's arguments as the commands take them. On POSIX they are
// the bytes the system gave. On Windows, argv holds a copy narrowed to the
// ANSI code page, which loses every character outside it (a file named in
// Greek no longer names that file), so the arguments come from the UTF-16
// command line instead, in the text form of paths (jet/file/PathText.h).
#include <QString>
#include <string>
#include <vector>

namespace tolvane::cli {

// Every argument after the program's name. Needs the QCoreApplication.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// An argument that is text rather than a path (an ID string, a key, a table
// or field name), as the user typed it.
QString argumentText(const std::string& argument);

}  // namespace tolvane::cli
