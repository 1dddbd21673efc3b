// tolvane-cli keygen COUNT ...: new keys from the secure random source,
// written as the plain-text export writes key lines, so that the file loads
// back into the same grid.
#include <QString>
#include <charconv>
#include <cstdio>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/ExportOutput.h"
#include "cli/InputFile.h"
#include "keylist/KeyGenerator.h"
#include "platform/Error.h"
#include "regfile/KeyListCheck.h"

namespace tolvane::cli {
namespace {

// The whole argument as a decimal number of type T; a UsageError otherwise.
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
    const long long count = number<long long>(args.operand(0), "COUNT");
    if (args.has("groups")) format.groups = number<int>(args.value("groups"), "--groups");
    if (args.has("length")) format.groupLength = number<int>(args.value("length"), "--length");
    if (args.has("alphabet")) format.alphabet = args.value("alphabet");
    if (args.has("id") && !args.has("avoid")) throw UsageError("--id belongs to --avoid");

    keylist::KeyGenerator::Avoid avoid;
    if (args.has("avoid")) {
        // The request is checked before the file is read.
        keylist::checkKeyRequest(format, count);
        const QString path = inputPath(args.value("avoid"), Presence::Required);
        avoid = readingInput([&] {
            return regfile::avoidEntriesOf(path, argumentText(args.value("id", "FullVersion")));
        });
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
     .summary = "new keys from the secure random source, one key line each",
     .options = {{.name = "groups", .valueName = "G", .help = "groups per key, 1 to 8 (3)"},
                 {.name = "length", .valueName = "L", .help = "characters per group, 1 to 16 (5)"},
                 {.name = "alphabet", .valueName = "CHARS", .help = "the characters keys are made of"},
                 {.name = "avoid", .valueName = "REGFILE", .help = "make no key whose entry REGFILE holds"},
                 {.name = "id", .valueName = "S", .help = "the ID string of --avoid's entries (FullVersion)"},
                 kOutputOption},
     .minOperands = 1,
     .maxOperands = 1},
    runKeygen);

}  // namespace
}  // namespace tolvane::cli
