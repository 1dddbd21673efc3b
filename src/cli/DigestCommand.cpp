// tolvane-cli digest [--id S] KEY: the entry digest of KEY followed by the ID
// string S ("FullVersion" unless given), as stored in registration files.
#include <cstdio>
#include <string>

#include "cli/Command.h"
#include "digest/sha2.h"
#include "platform/CodePage.h"

namespace tolvane::cli {
namespace {

int runDigest(const Arguments& args) {
    const std::string id = args.value("id", "FullVersion");
    const std::string& key = args.operand(0);
    // Arguments arrive as UTF-8; the digest is taken over Windows-1252 bytes.
    std::string keyAnsi, idAnsi;
    platform::appendAnsiFromUtf8(key, keyAnsi);
    platform::appendAnsiFromUtf8(id, idAnsi);
    const std::string line = digest::entryDigestAnsi(keyAnsi, idAnsi) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return kExitOk;  // the write itself is checked by main
}

const CommandRegistration registration(
    {.name = "digest",
     .operands = "KEY",
     .summary = "the entry digest of KEY followed by the ID string",
     .options = {{.name = "id", .valueName = "S", .help = "the ID string, as typed (FullVersion); \"\" for none"}},
     .minOperands = 1,
     .maxOperands = 1},
    runDigest);

}  // namespace
}  // namespace tolvane::cli
