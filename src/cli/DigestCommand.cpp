// tolvane-cli digest [--id S] KEY: the entry digest of KEY followed by the ID
// string S ("FullVersion" unless given), as stored in registration files.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/Command.h"
#include "digest/sha2.h"
#include "platform/CodePage.h"

namespace tolvane::cli {
namespace {

constexpr const char* kUsage = "Usage: tolvane-cli digest [--id S] KEY\n";

int usageError(const char* why) {
    std::fprintf(stderr, "tolvane-cli digest: %s\n%s", why, kUsage);
    return kExitError;
}

int runDigest(const std::vector<std::string>& args) {
    std::string id = "FullVersion";
    std::optional<std::string> key;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--id") {
            if (i + 1 >= args.size()) return usageError("--id needs a value");
            id = args[++i];
        } else if (options && a.rfind("--id=", 0) == 0) {
            id = a.substr(5);
        } else if (options && a.size() > 1 && a[0] == '-') {
            return usageError(("unknown option " + a).c_str());
        } else if (key) {
            return usageError("only one KEY");
        } else {
            key = a;
        }
    }
    if (!key) return usageError("KEY is missing");

    // Arguments arrive as UTF-8; the digest is taken over Windows-1252 bytes.
    std::string keyAnsi, idAnsi;
    platform::appendAnsiFromUtf8(*key, keyAnsi);
    platform::appendAnsiFromUtf8(id, idAnsi);
    const std::string line = digest::entryDigestAnsi(keyAnsi, idAnsi) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return kExitOk;  // the write itself is checked by main
}

const CommandRegistration registration("digest",
                                       "digest [--id S] KEY      entry digest of KEY followed by S (default FullVersion)",
                                       runDigest);

}  // namespace
}  // namespace tolvane::cli
