// tolvane-cli keygen COUNT [options]: new keys from the secure random source,
// written as the plain-text export writes key lines, so that the file loads
// back into the same grid.
#include <QString>
#include <charconv>
#include <cstdio>

#include "cli/Command.h"
#include "cli/ExportOutput.h"
#include "cli/InputFile.h"
#include "keylist/KeyGenerator.h"
#include "regfile/KeyListCheck.h"

namespace tolvane::cli {
namespace {

// The whole text as a decimal number of type T; a usage error otherwise.
template <typename T>
T number(const std::string& text, const std::string& what) {
    T value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw UsageError(what + " must be a number, not '" + text + "'");
    return value;
}

int runKeygen(const Arguments& args) {
    keylist::KeyFormat format;
    const auto count = number<long long>(args.operand(0), "COUNT");
    if (args.has("groups")) format.groups = number<int>(args.value("groups"), "--groups");
    if (args.has("length")) format.groupLength = number<int>(args.value("length"), "--length");
    if (args.has("alphabet")) format.alphabet = args.value("alphabet");
    if (args.has("id") && !args.has("avoid")) throw UsageError("--id belongs to --avoid");
    // A request that cannot be met is refused before any file is read.
    keylist::checkKeyRequest(format, count);

    keylist::KeyGenerator::Avoid avoid;
    if (args.has("avoid")) {
        const QString regFile = inputPath(args.value("avoid"), Presence::Required);
        const QString id = QString::fromLocal8Bit(args.value("id", "FullVersion"));
        avoid = readingInput([&] { return regfile::avoidEntriesOf(regFile, id); });
    }
    keylist::KeyGenerator generator(format, count, std::move(avoid));
    writeExport(args.value("output"), [&](keylist::TextFileWriter& writer) {
        generator.writeLines([&](std::string_view block) { writer.write(block); });
        writer.close();
    });
    return kExitOk;
}

const CommandRegistration registration(
    {.name = "keygen",
     .operands = "COUNT",
     .summary = "COUNT new random keys (1 to 10,000,000), one key line each, as the plain-text export writes them",
     .options = {{.name = "groups", .valueName = "G", .help = "groups per key, 1 to 8 (3)"},
                 {.name = "length", .valueName = "L", .help = "characters per group, 1 to 16 (5)"},
                 {.name = "alphabet",
                  .valueName = "CHARS",
                  .help = "the characters of the keys (ABCDEFGHJKMNPQRSTUVWXYZ23456789)"},
                 {.name = "avoid", .valueName = "REGFILE", .help = "make no key whose entry is in REGFILE"},
                 {.name = "id", .valueName = "S", .help = "the ID string of REGFILE's entries, trimmed (FullVersion)"},
                 kOutputOption},
     .minOperands = 1,
     .maxOperands = 1},
    runKeygen);

}  // namespace
}  // namespace tolvane::cli
