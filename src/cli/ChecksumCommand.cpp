// tolvane-cli checksum FILE...: the SHA-256 digest of each file, printed as
// sha256sum prints it, so that the two outputs can be compared directly.
#include <cstdio>
#include <string>

#include "cli/Command.h"
#include "cli/InputFile.h"
#include "digest/sha2.h"
#include "platform/Error.h"

namespace tolvane::cli {
namespace {

// sha256sum marks a line whose file name holds a backslash, a line feed or a
// carriage return with a leading backslash and escapes those characters, so
// that every line stays one line.
std::string checksumLine(const std::string& digest, const std::string& name) {
    const bool escape = name.find_first_of("\\\n\r") != std::string::npos;
    std::string line = escape ? "\\" : "";
    line += digest;
    line += "  ";
    for (char c : name) {
        if (!escape) line += c;
        else if (c == '\\') line += "\\\\";
        else if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else line += c;
    }
    line += '\n';
    return line;
}

int runChecksum(const Arguments& args) {
    int status = kExitOk;
    for (const auto& name : args.operands()) {
        try {
            const std::string line = checksumLine(SHA256File(inputPath(name, Presence::Optional)), name);
            std::fwrite(line.data(), 1, line.size(), stdout);
        } catch (const Error& e) {
            // Like sha256sum: report, go on with the other files, fail at the end.
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", e.what());
            status = kExitNo;
        }
    }
    return status;  // the write itself is checked by main
}

const CommandRegistration registration({.name = "checksum",
                                        .operands = "FILE...",
                                        .summary = "the SHA-256 of each FILE, as sha256sum prints it",
                                        .minOperands = 1,
                                        .maxOperands = kAnyCount},
                                       runChecksum);

}  // namespace
}  // namespace tolvane::cli
