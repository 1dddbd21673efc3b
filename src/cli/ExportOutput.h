#pragma once
// What the export and sql subcommands share: loading the key file as the
// program's import does, and writing the built text to OUT or standard output.
#include <QString>
#include <cstdio>
#include <string>

#include "cli/Command.h"
#include "keylist/ExportStream.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"

namespace tolvane::cli {

// Loads `keys` into `grid`; on failure prints the import error and returns false.
inline bool loadKeysForExport(keylist::KeyGrid& grid, const std::string& keys) {
    try {
        keylist::loadKeyFile(grid, QString::fromLocal8Bit(keys));
        return true;
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

// Runs `write(writer)` with a writer on `out`, or on standard output when `out` is empty.
template <typename Write>
void writeExport(const std::string& out, Write&& write) {
    if (out.empty()) {
        keylist::TextFileWriter writer(stdout);
        write(writer);
    } else {
        keylist::TextFileWriter writer(QString::fromLocal8Bit(out));
        write(writer);
    }
}

}  // namespace tolvane::cli
