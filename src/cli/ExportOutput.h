#pragma once
// What the export and sql subcommands share: loading the key file as the
// program's import does, and writing the built text to OUT or standard output.
#include <QString>
#include <cstdio>
#include <string>

#include "cli/Command.h"
#include "cli/InputFile.h"
#include "keylist/ExportStream.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"

namespace tolvane::cli {

inline const OptionSyntax kOutputOption{
    .name = "output", .valueName = "OUT", .help = "write to OUT instead of standard output", .shortName = 'o'};

// Loads `keys` into `grid`; a key list that does not load is an InputError.
inline void loadKeysForExport(keylist::KeyGrid& grid, const std::string& keys) {
    const QString path = inputPath(keys, Presence::Optional);
    readingInput([&] { keylist::loadKeyFile(grid, path); });
}

// Runs `write(writer)` with a writer on `out`, or on standard output when `out` is empty.
template <typename Write>
void writeExport(const std::string& out, Write&& write) {
    if (out.empty()) {
        keylist::TextFileWriter writer(stdout);
        write(writer);
    } else {
        keylist::TextFileWriter writer(pathOperand(out));
        write(writer);
    }
}

}  // namespace tolvane::cli
