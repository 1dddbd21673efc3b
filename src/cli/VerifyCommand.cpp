// tolvane-cli verify KEYS REGFILE [--id S]: which keys of a key list have no
// entry in a registration file. The key line of each missing key goes to
// standard output, written as the plain-text export writes it (so the output
// is a key list again); the counts go to standard error. Exit 0 when none is
// missing, 1 when some are, 2 on any error.
#include <QString>
#include <cstdio>

#include "cli/Command.h"
#include "keylist/ExportStream.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "regfile/KeyListCheck.h"
#include "regfile/Messages.h"

namespace tolvane::cli {
namespace {

constexpr char kUsage[] = "verify KEYS REGFILE [--id S]";

int usageError(const std::string& why) {
    std::fprintf(stderr, "tolvane-cli verify: %s\nUsage: tolvane-cli %s\n", why.c_str(), kUsage);
    return kExitError;
}

int runVerify(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::string id = "FullVersion";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--id") {
            if (i + 1 >= args.size()) return usageError("--id needs a value");
            id = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usageError("unknown option '" + args[i] + "'");
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return usageError("KEYS and REGFILE are needed");

    keylist::KeyGrid keys;
    keylist::loadKeyFile(keys, QString::fromLocal8Bit(files[0]));  // the import's error, exit 2
    regfile::EntryDigestSet entries;
    try {
        entries = regfile::EntryDigestSet::readFile(QString::fromLocal8Bit(files[1]));
    } catch (const Error&) {
        throw Error(regfile::text::kNotRegFile.toStdString());
    }
    // The ID string as typed, as find and add take it.
    const auto result = regfile::checkKeyList(keys, entries, QString::fromLocal8Bit(id));
    {
        keylist::TextFileWriter out(stdout);
        keylist::writePlainTextExport(keys, result.missingRows, out);
    }
    std::fprintf(stderr, "%d keys checked: %lld in the registration file, %lld missing\n", keys.RowCount() - 1,
                 static_cast<long long>(result.present), static_cast<long long>(result.missing()));
    return result.missing() == 0 ? kExitOk : kExitNo;
}

const CommandRegistration registration("verify", kUsage, runVerify);

}  // namespace
}  // namespace tolvane::cli
