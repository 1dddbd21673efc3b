// tolvane-cli verify KEYS REGFILE [--id S]: which keys of a key list have no
// entry in a registration file. The key line of each missing key goes to
// standard output, written as the plain-text export writes it (so the output
// is a key list again); the counts go to standard error. Exit 0 when none is
// missing, 1 when some are, 2 on any error.
#include <QString>
#include <cstdio>
#include <future>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/InputFile.h"
#include "jet/file/Recovery.h"
#include "keylist/ExportStream.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "regfile/KeyListCheck.h"
#include "regfile/Messages.h"

namespace tolvane::cli {
namespace {

int verify(const Arguments& args) {
    const QString keysPath = inputPath(args.operand(0), Presence::Optional);
    const QString regfilePath = inputPath(args.operand(1), Presence::Required);
    // The registration file is read on a thread of its own while the key
    // list loads: neither waits for the other. A key list that does not load
    // is still the error reported first.
    std::future<regfile::EntryDigestSet> reading =
        std::async(std::launch::async, [&regfilePath] { return regfile::EntryDigestSet::readFile(regfilePath); });
    keylist::KeyGrid keys;
    keylist::loadKeyFile(keys, keysPath);
    regfile::EntryDigestSet entries;
    try {
        entries = reading.get();
    } catch (const jet::file::JournalError&) {
        throw;  // a file to roll back or a journal to look at, not a file that is no registration file
    } catch (const Error&) {
        throw Error(regfile::text::kNotRegFile.toStdString());
    }
    // The ID string as typed, as find and add take it.
    const auto result = regfile::checkKeyList(keys, entries, argumentText(args.value("id", "FullVersion")));
    {
        keylist::TextFileWriter out(stdout);
        keylist::writePlainTextExport(keys, result.missingRows, out);
    }
    std::fprintf(stderr, "%d keys checked: %lld in the registration file, %lld missing\n", keys.RowCount() - 1,
                 static_cast<long long>(result.present), static_cast<long long>(result.missing()));
    return result.missing() == 0 ? kExitOk : kExitNo;
}

int runVerify(const Arguments& args) {
    // Every error exits 2, so that 1 always means missing keys.
    try {
        return verify(args);
    } catch (const InputError& e) {
        throw Error(e.what());
    }
}

const CommandRegistration registration(
    {.name = "verify",
     .operands = "KEYS REGFILE",
     .summary = "the keys of a key list that have no entry in a registration file",
     .options = {{.name = "id", .valueName = "S", .help = "the ID string, as typed (FullVersion)"}},
     .minOperands = 2,
     .maxOperands = 2},
    runVerify);

}  // namespace
}  // namespace tolvane::cli
