// tolvane-cli keygen COUNT ...: new keys from the secure random source,
// written as the plain-text export writes key lines, so that the file loads
// back into the same grid.
#include <QString>
#include <charconv>
#include <cstdio>
#include <optional>

#include "cli/Command.h"
#include "cli/ExportOutput.h"
#include "keylist/KeyGenerator.h"
#include "platform/Error.h"
#include "regfile/KeyListCheck.h"

namespace tolvane::cli {
namespace {

constexpr char kUsage[] =
    "keygen COUNT [--groups G] [--length L] [--alphabet CHARS] [--avoid REGFILE [--id S]] [-o OUT]";

int usageError(const std::string& why) {
    std::fprintf(stderr, "tolvane-cli keygen: %s\nUsage: tolvane-cli %s\n", why.c_str(), kUsage);
    return kExitError;
}

// The whole argument as a decimal number of type T.
template <typename T>
std::optional<T> number(const std::string& text) {
    T value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int runKeygen(const std::vector<std::string>& args) {
    keylist::KeyFormat format;
    std::optional<long long> count;
    std::string out, avoidFile;
    std::optional<std::string> id;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--groups" || arg == "--length" || arg == "--alphabet" || arg == "--avoid" ||
                                arg == "--id" || arg == "-o";
        if (takesValue) {
            if (i + 1 >= args.size()) return usageError(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--groups" || arg == "--length") {
                const auto n = number<int>(value);
                if (!n) return usageError(arg + " needs a number, not '" + value + "'");
                (arg == "--groups" ? format.groups : format.groupLength) = *n;
            } else if (arg == "--alphabet") {
                format.alphabet = value;
            } else if (arg == "--avoid") {
                avoidFile = value;
            } else if (arg == "--id") {
                id = value;
            } else {
                out = value;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option '" + arg + "'");
        } else if (!count) {
            count = number<long long>(arg);
            if (!count) return usageError("COUNT must be a number, not '" + arg + "'");
        } else {
            return usageError("more than one COUNT");
        }
    }
    if (!count) return usageError("no COUNT");
    if (id && avoidFile.empty()) return usageError("--id belongs to --avoid");

    keylist::KeyGenerator::Avoid avoid;
    if (!avoidFile.empty()) {
        // The request is checked before the file is read.
        keylist::checkKeyRequest(format, *count);
        try {
            avoid = regfile::avoidEntriesOf(QString::fromLocal8Bit(avoidFile),
                                            QString::fromLocal8Bit(id.value_or("FullVersion")));
        } catch (const Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return kExitNo;
        }
    }
    keylist::KeyGenerator generator(format, *count, std::move(avoid));
    writeExport(out, [&](keylist::TextFileWriter& writer) {
        generator.writeLines([&](std::string_view block) { writer.write(block); });
        writer.close();
    });
    return kExitOk;
}

const CommandRegistration registration("keygen", kUsage, runKeygen);

}  // namespace
}  // namespace tolvane::cli
