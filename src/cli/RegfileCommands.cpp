// tolvane-cli subcommands for registration files: create and append write a
// key list the way the create/append window does; count, find, add and
// delete work on single entries the way the entry editing window does.
// With --skip-existing, create and append write only keys whose entry is
// neither in the file nor written earlier in the same run.
#include <QString>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/Command.h"
#include "cli/InputFile.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "regfile/EntryDigestSet.h"
#include "regfile/EntryEditor.h"
#include "regfile/Messages.h"
#include "regfile/RegFileWriter.h"
#include "regfile/StoreConnection.h"
#include "regfile/TemplateFile.h"
#include "regfile/WriteAccess.h"

namespace tolvane::cli {
namespace {

namespace text = regfile::text;

constexpr char kDefaultId[] = "FullVersion";
constexpr int kProgressEvery = 1000;

const OptionSpec kIdOption{.name = "id", .valueName = "S", .help = "the ID string (FullVersion)"};
const OptionSpec kSkipExistingOption{
    .name = "skip-existing", .help = "write only keys neither in the file nor earlier in the key list"};

QString idString(const Arguments& a) { return QString::fromLocal8Bit(a.value("id", kDefaultId)); }

void printLine(std::FILE* to, const QString& line) { std::fprintf(to, "%s\n", line.toLocal8Bit().constData()); }

int refuse(const QString& message) {
    printLine(stderr, message);
    return kExitError;
}

// Writes every data row of `grid` through a connection of its own, with a
// running count on stderr when a person is watching it. With `known`, rows
// whose entry digest is there are skipped (and every row written is added),
// and the number skipped is reported.
void writeGrid(const keylist::KeyGrid& grid, const QString& path, const QString& id,
               regfile::EntryDigestSet* known = nullptr) {
    regfile::StoreConnection connection;
    regfile::StoreCommand command(connection);
    connection.setConnectionString(regfile::ConnectionString::forFile(path));
    regfile::RegFileWriter writer(command, regfile::trimmedIdString(id));
    if (known) writer.skipKnown(*known);
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    const int total = grid.RowCount() - 1;
    writer.writeRows(grid, [&](int row) {
        if (showProgress && (row % kProgressEvery == 0 || row == total))
            std::fprintf(stderr, "\r%d / %d rows", row, total);
        return true;
    });
    if (showProgress && total > 0) std::fprintf(stderr, "\n");
    connection.close();
    if (known)
        std::printf("%lld keys skipped: already in the registration file or earlier in the key list\n",
                    static_cast<long long>(writer.skipped()));
}

// A path shown in a message as the system gave it.
QString shown(const QString& path) { return QString::fromLocal8Bit(platform::nativePath(path)); }

keylist::KeyGrid loadKeys(const QString& keys) {
    keylist::KeyGrid grid;
    readingInput([&] { keylist::loadKeyFile(grid, keys); });
    return grid;
}

int createCommand(const Arguments& a) {
    const QString keys = inputPath(a.operand(0), Presence::Optional);
    const QString path = pathOperand(a.operand(1));
    const QString id = idString(a);
    const bool exists = platform::pathKind(path) != platform::PathKind::Missing;
    if (exists && !a.has("force")) {
        printLine(stderr, shown(path) + QStringLiteral(" already exists (use --force to replace it)"));
        return kExitNo;
    }
    const keylist::KeyGrid grid = loadKeys(keys);
    if (regfile::trimmedIdString(id).isEmpty())
        printLine(stderr, QStringLiteral("warning: the ID string is empty; digests are of the keys alone"));
    // The old file goes only now that the keys have loaded.
    if (exists && ::unlink(platform::nativePath(path).constData()) != 0) return refuse(text::kCannotRewrite);
    regfile::writeTemplate(path);
    regfile::EntryDigestSet known;  // a new file holds no entry yet
    writeGrid(grid, path, id, a.has("skip-existing") ? &known : nullptr);
    printLine(stdout, text::kCreated);
    return kExitOk;
}

int appendCommand(const Arguments& a) {
    const QString keys = inputPath(a.operand(0), Presence::Optional);
    const QString path = inputPath(a.operand(1), Presence::Required);
    if (!regfile::canOpenForWriting(path)) return refuse(text::kDiskWriteError);
    readingInput([&] { regfile::checkRegistrationFile(path); });
    const keylist::KeyGrid grid = loadKeys(keys);
    const bool skipExisting = a.has("skip-existing");
    regfile::EntryDigestSet known;
    if (skipExisting) readingInput([&] { known = regfile::EntryDigestSet::readFile(path); });
    writeGrid(grid, path, idString(a), skipExisting ? &known : nullptr);
    printLine(stdout, text::kUpdated);
    return kExitOk;
}

int countCommand(const Arguments& a) {
    const QString path = inputPath(a.operand(0), Presence::Required);
    const auto count = readingInput([&] { return regfile::countEntries(path); });
    std::printf("%lld\n", static_cast<long long>(count));
    return kExitOk;
}

// The key as typed: an empty one is refused here, where the window would
// silently do nothing.
std::string keyDigest(const Arguments& a) {
    const QString key = QString::fromLocal8Bit(a.operand(1));
    if (key.isEmpty()) throw Error("The serial key is empty.");
    return regfile::typedKeyDigest(key, idString(a));
}

// The registration file that add and delete change: there, writable, and a
// registration file, checked in that order.
QString fileToChange(const Arguments& a) {
    const QString path = inputPath(a.operand(0), Presence::Required);
    if (!regfile::canOpenForWriting(path)) throw Error(text::kCannotWrite.toStdString());
    readingInput([&] { regfile::checkRegistrationFile(path); });
    return path;
}

int addCommand(const Arguments& a) {
    const std::string digest = keyDigest(a);
    const QString path = fileToChange(a);
    if (regfile::addEntry(path, digest) == regfile::EntryOutcome::AlreadyExists) {
        printLine(stdout, text::kKeyExists);
        return kExitNo;
    }
    printLine(stdout, text::kKeyAdded);
    return kExitOk;
}

int deleteCommand(const Arguments& a) {
    const std::string digest = keyDigest(a);
    const QString path = fileToChange(a);
    if (regfile::deleteEntry(path, digest) == regfile::EntryOutcome::NotFound) {
        printLine(stdout, text::kKeyNotFound);
        return kExitNo;
    }
    printLine(stdout, text::kKeyDeleted);
    return kExitOk;
}

int findCommand(const Arguments& a) {
    const QString path = inputPath(a.operand(0), Presence::Required);
    const std::string digest = keyDigest(a);
    if (readingInput([&] { return regfile::findEntry(path, digest); }) == regfile::EntryOutcome::NotFound) {
        printLine(stdout, text::kKeyNotFound);
        return kExitNo;
    }
    printLine(stdout, QStringLiteral("Serial key found!"));
    return kExitOk;
}

const CommandRegistration kCreate(
    {.name = "create",
     .operands = "KEYS REGFILE",
     .summary = "a new registration file with one entry digest per key (ID string trimmed)",
     .options = {kIdOption, {.name = "force", .help = "replace an existing REGFILE"}, kSkipExistingOption},
     .minOperands = 2,
     .maxOperands = 2},
    createCommand);
const CommandRegistration kAppend({.name = "append",
                                   .operands = "KEYS REGFILE",
                                   .summary = "one entry digest per key appended to a registration file",
                                   .options = {kIdOption, kSkipExistingOption},
                                   .minOperands = 2,
                                   .maxOperands = 2},
                                  appendCommand);
const CommandRegistration kCount({.name = "count",
                                  .operands = "REGFILE",
                                  .summary = "the number of entries in a registration file",
                                  .minOperands = 1,
                                  .maxOperands = 1},
                                 countCommand);
const CommandRegistration kAdd({.name = "add",
                                .operands = "REGFILE KEY",
                                .summary = "add the entry digest of KEY (ID string as typed)",
                                .options = {kIdOption},
                                .minOperands = 2,
                                .maxOperands = 2},
                               addCommand);
const CommandRegistration kDelete({.name = "delete",
                                   .operands = "REGFILE KEY",
                                   .summary = "delete one entry holding the digest of KEY",
                                   .options = {kIdOption},
                                   .minOperands = 2,
                                   .maxOperands = 2},
                                  deleteCommand);
const CommandRegistration kFind({.name = "find",
                                 .operands = "REGFILE KEY",
                                 .summary = "whether an entry holds the digest of KEY",
                                 .options = {kIdOption},
                                 .minOperands = 2,
                                 .maxOperands = 2},
                                findCommand);

}  // namespace
}  // namespace tolvane::cli
