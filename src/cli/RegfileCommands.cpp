// tolvane-cli subcommands for registration files: create and append write a
// key list through the run the create/append window uses (regfile/RegFileRun);
// count, find, add and delete work on single entries the way the entry
// editing window does. With --skip-existing, create and append write only
// keys whose entry is neither in the file nor written earlier in the same run.
#include <QString>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/InputFile.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "regfile/EntryDigestSet.h"
#include "regfile/EntryEditor.h"
#include "regfile/Messages.h"
#include "regfile/RegFileRun.h"
#include "regfile/StoreConnection.h"
#include "regfile/WriteAccess.h"

namespace tolvane::cli {
namespace {

namespace text = regfile::text;

constexpr char kDefaultId[] = "FullVersion";
constexpr int kProgressEvery = 1000;

const OptionSyntax kIdOption{.name = "id", .valueName = "S", .help = "the ID string (FullVersion)"};
const OptionSyntax kSkipExistingOption{
    .name = "skip-existing", .help = "write only keys neither in the file nor earlier in the key list"};

QString idString(const Arguments& a) { return argumentText(a.value("id", kDefaultId)); }

void printLine(std::FILE* to, const QString& line) { std::fprintf(to, "%s\n", line.toLocal8Bit().constData()); }

// What an error message adds after a failed write: how many rows the file
// holds now (the rows of its last commit), so that nobody retries a batch
// that is partly in it without knowing.
std::string rowsHeld(const QString& path) {
    try {
        return " The file holds " + std::to_string(regfile::countEntries(path)) + " rows.";
    } catch (const std::exception&) {
        return {};
    }
}

std::string sentence(std::string text) {
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// The command line's side of a create or append run: --force answers the
// overwrite question, an empty ID string only warns, a running count goes
// to stderr when a person is watching it, and the status follows the rule.
class CliFront : public regfile::RunFront {
public:
    CliFront(const QString& path, bool force, bool skipExisting)
        : path_(path), force_(force), skipExisting_(skipExisting) {}
    int status() const { return status_; }

    void refused(const QString& message, const QString&, platform::MsgIcon) override {
        printLine(stderr, message);
        status_ = kExitError;
    }
    bool confirmOverwrite(const QString& path) override {
        if (force_) return true;
        printLine(stderr, argumentText(platform::nativePathString(path)) +
                              QStringLiteral(" already exists (use --force to replace it)"));
        status_ = kExitNo;  // already present
        return false;
    }
    bool confirmEmptyIdString() override {
        printLine(stderr, QStringLiteral("warning: the ID string is empty; digests are of the keys alone"));
        return true;
    }
    void started(regfile::RunMode, int rows) override {
        total_ = rows;
        showProgress_ = isatty(STDERR_FILENO) != 0;
    }
    bool afterRow(regfile::RunMode, int row) override {
        if (showProgress_ && (row % kProgressEvery == 0 || row == total_))
            std::fprintf(stderr, "\r%d / %d rows", row, total_);
        return true;
    }
    // The message waits for the end of the run: only once the file is closed
    // can it say how many rows the file holds.
    void failed(regfile::RunMode, const QString& message) override {
        if (failure_.empty()) failure_ = sentence(message.toStdString());
        status_ = kExitError;
    }
    void finished(regfile::RunMode mode, regfile::RunOutcome outcome, std::int64_t skipped) override {
        if (showProgress_ && total_ > 0) std::fprintf(stderr, "\n");
        if (!failure_.empty()) std::fprintf(stderr, "%s%s\n", failure_.c_str(), rowsHeld(path_).c_str());
        if (outcome == regfile::RunOutcome::Written) {
            if (skipExisting_)
                std::printf("%lld keys skipped: already in the registration file or earlier in the key list\n",
                            static_cast<long long>(skipped));
            printLine(stdout, regfile::runTexts(mode).successText);
            status_ = kExitOk;
        }
    }

private:
    QString path_;
    std::string failure_;
    bool force_;
    bool skipExisting_;
    int status_ = kExitError;
    int total_ = 0;
    bool showProgress_ = false;
};

// `known`: the entries to skip with --skip-existing (those of the file, for append).
int runFile(regfile::RunMode mode, const keylist::KeyGrid& grid, const QString& path, const Arguments& a,
            regfile::EntryDigestSet known = {}) {
    regfile::StoreConnection connection;
    regfile::StoreCommand command(connection);
    const bool skipExisting = a.has("skip-existing");
    CliFront front(path, a.has("force"), skipExisting);
    regfile::runRegFile(mode, grid, path, idString(a), connection, command, front, skipExisting ? &known : nullptr);
    return front.status();
}

keylist::KeyGrid loadKeys(const QString& keys) {
    keylist::KeyGrid grid;
    readingInput([&] { keylist::loadKeyFile(grid, keys); });
    return grid;
}

int createCommand(const Arguments& a) {
    const QString keys = inputPath(a.operand(0), Presence::Optional);
    const QString path = pathOperand(a.operand(1));
    // The keys load first, so that a key list that does not load leaves an old file in place.
    return runFile(regfile::RunMode::Create, loadKeys(keys), path, a);
}

int appendCommand(const Arguments& a) {
    const QString keys = inputPath(a.operand(0), Presence::Optional);
    const QString path = inputPath(a.operand(1), Presence::Required);
    readingInput([&] { regfile::checkRegistrationFile(path); });
    const keylist::KeyGrid grid = loadKeys(keys);
    regfile::EntryDigestSet known;
    if (a.has("skip-existing")) readingInput([&] { known = regfile::EntryDigestSet::readFile(path); });
    return runFile(regfile::RunMode::Append, grid, path, a, std::move(known));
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
    const QString key = argumentText(a.operand(1));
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
