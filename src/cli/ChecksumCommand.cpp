// tolvane-cli checksum FILE...: the SHA-256 digest of each file, printed as
// sha256sum prints it, so that the two outputs can be compared directly.
#include <QFile>
#include <cstdio>
#include <string>

#include "cli/Command.h"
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

int runChecksum(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "Usage: tolvane-cli checksum FILE...\n");
        return kExitError;
    }
    int status = kExitOk;
    for (const auto& name : args) {
        try {
            const std::string line = checksumLine(SHA256File(QFile::decodeName(name.c_str())), name);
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

const CommandRegistration registration("checksum", "checksum FILE...         SHA-256 of each file, as sha256sum prints it",
                                       runChecksum);

}  // namespace
}  // namespace tolvane::cli
