// tolvane-cli check FILE
//
// The whole-file consistency check of any Jet 4 database (the one a vendor
// runs on a registration file before shipping it). Prints "ok" when the file
// is consistent, otherwise one line per problem, and exits 0 (consistent),
// 1 (problems found) or 2 (the file cannot be read at all: the reason on
// standard error).
#include <cstdio>
#include <string>

#include "cli/Command.h"
#include "cli/InputFile.h"
#include "platform/Error.h"
#include "jet/check/Checker.h"
#include "jet/file/PathText.h"

namespace tolvane::cli {
namespace {

int run(const Arguments& args) {
    const std::string& file = args.operand(0);
    jet::check::CheckResult result;
    try {
        inputPath(file, Presence::Required);  // a FIFO or a folder is refused before it is opened
        result = jet::check::checkDatabase(jet::file::pathFromText(file));
    } catch (const Error& e) {
        // 1 means problems found, so a file that cannot be read at all is 2.
        std::fprintf(stderr, "%s\n", e.what());
        return kExitError;
    }
    std::string out;
    if (result.ok()) out = "ok\n";
    for (const jet::check::Problem& p : result.problems) out += p.line() + "\n";
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "cannot write the result\n");
        return kExitError;
    }
    return result.ok() ? kExitOk : kExitNo;
}

const CommandRegistration registration({.name = "check",
                                        .operands = "FILE",
                                        .summary = "the whole-file consistency check of any Jet 4 database",
                                        .minOperands = 1,
                                        .maxOperands = 1},
                                       run);

}  // namespace
}  // namespace tolvane::cli
