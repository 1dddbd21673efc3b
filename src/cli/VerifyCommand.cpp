// tolvane-cli verify KEYS REGFILE [--id S]: which keys of a key list have no
// entry in a registration file. The key line of each missing key goes to
// standard output, written as the plain-text export writes it (so the output
// is a key list again); the counts go to standard error. Missing keys are
// problems found by a check: exit status 1.
#include <QString>
#include <cstdio>

#include "cli/Command.h"
#include "cli/ExportOutput.h"
#include "cli/InputFile.h"
#include "keylist/ExportStream.h"
#include "keylist/KeyGrid.h"
#include "regfile/KeyListCheck.h"
#include "regfile/Messages.h"

namespace tolvane::cli {
namespace {

int runVerify(const Arguments& args) {
    keylist::KeyGrid keys;
    loadKeysForExport(keys, args.operand(0));
    const QString regFile = inputPath(args.operand(1), Presence::Required);
    const auto entries = readingInput([&] {
        try {
            return regfile::EntryDigestSet::readFile(regFile);
        } catch (const Error&) {
            throw InputError(regfile::text::kNotRegFile.toStdString());
        }
    });
    // The ID string as typed, as find and add take it.
    const auto result = regfile::checkKeyList(keys, entries, QString::fromLocal8Bit(args.value("id", "FullVersion")));
    {
        keylist::TextFileWriter out(stdout);
        keylist::writePlainTextExport(keys, result.missingRows, out);
    }
    std::fprintf(stderr, "%d keys checked: %lld in the registration file, %lld missing\n", keys.RowCount() - 1,
                 static_cast<long long>(result.present), static_cast<long long>(result.missing()));
    return result.missing() == 0 ? kExitOk : kExitNo;
}

const CommandRegistration registration(
    {.name = "verify",
     .operands = "KEYS REGFILE",
     .summary = "the key lines of the keys of KEYS without an entry in REGFILE; exit 1 when there are any",
     .options = {{.name = "id", .valueName = "S", .help = "the ID string, as typed (FullVersion)"}},
     .minOperands = 2,
     .maxOperands = 2},
    runVerify);

}  // namespace
}  // namespace tolvane::cli
