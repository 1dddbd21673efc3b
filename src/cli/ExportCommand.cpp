// tolvane-cli export KEYS [-o OUT]: the plain-text export of a key file,
// written as the export window's "Save as..." writes it.
#include <QString>
#include <cstdio>

#include "cli/Command.h"
#include "cli/ExportOutput.h"
#include "keylist/ExportStream.h"
#include "keylist/Import.h"

namespace tolvane::cli {
namespace {

constexpr char kUsage[] = "export KEYS [-o OUT]";

int usageError(const std::string& why) {
    std::fprintf(stderr, "tolvane-cli export: %s\nUsage: tolvane-cli %s\n", why.c_str(), kUsage);
    return kExitError;
}

int runExport(const std::vector<std::string>& args) {
    std::string keys, out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size()) return usageError("-o needs a file name");
            out = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usageError("unknown option '" + args[i] + "'");
        } else if (keys.empty()) {
            keys = args[i];
        } else {
            return usageError("more than one key file");
        }
    }
    if (keys.empty()) return usageError("no key file");

    keylist::KeyGrid grid;
    if (!loadKeysForExport(grid, keys)) return kExitNo;
    writeExport(out, [&](keylist::TextFileWriter& writer) { keylist::writePlainTextExport(grid, writer); });
    return kExitOk;
}

const CommandRegistration registration("export", kUsage, runExport);

}  // namespace
}  // namespace tolvane::cli
