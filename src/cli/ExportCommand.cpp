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

int runExport(const Arguments& args) {
    keylist::KeyGrid grid;
    loadKeysForExport(grid, args.operand(0));
    writeExport(args.value("output"), [&](keylist::TextFileWriter& writer) { keylist::writePlainTextExport(grid, writer); });
    return kExitOk;
}

const CommandRegistration registration({.name = "export",
                                        .operands = "KEYS",
                                        .summary = "the plain-text export of KEYS, as \"Save as...\" writes it",
                                        .options = {kOutputOption},
                                        .minOperands = 1,
                                        .maxOperands = 1},
                                       runExport);

}  // namespace
}  // namespace tolvane::cli
