// tolvane-cli subcommands for registration files: create and append write a
// key list the way the create/append window does; count, find, add and
// delete work on single entries the way the entry editing window does.
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/Command.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"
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

struct Arguments {
    std::vector<QString> positional;
    QString id = QString::fromLatin1(kDefaultId);
    bool force = false;
};

// Positional arguments and the options a subcommand allows; tolvane::Error
// with a usage line for anything else.
Arguments parse(const std::vector<std::string>& args, std::size_t positionalCount, bool allowForce,
                const std::string& usage) {
    Arguments a;
    auto fail = [&]() { throw Error("usage: tolvane-cli " + usage); };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--id") {
            if (++i == args.size()) fail();
            a.id = QString::fromLocal8Bit(args[i]);
        } else if (arg.rfind("--id=", 0) == 0) {
            a.id = QString::fromLocal8Bit(arg.substr(5));
        } else if (allowForce && arg == "--force") {
            a.force = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            fail();
        } else {
            a.positional.push_back(QString::fromLocal8Bit(arg));
        }
    }
    if (a.positional.size() != positionalCount) fail();
    return a;
}

void printLine(std::FILE* to, const QString& line) { std::fprintf(to, "%s\n", line.toLocal8Bit().constData()); }

int refuse(const QString& message) {
    printLine(stderr, message);
    return kExitError;
}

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

void writeGridRows(const keylist::KeyGrid& grid, const QString& path, const QString& id);

// Writes every data row of `grid` through a connection of its own, with a
// running count on stderr when a person is watching it.
void writeGrid(const keylist::KeyGrid& grid, const QString& path, const QString& id) {
    try {
        writeGridRows(grid, path, id);
    } catch (const Error& e) {
        throw Error(sentence(e.what()) + rowsHeld(path));
    }
}

void writeGridRows(const keylist::KeyGrid& grid, const QString& path, const QString& id) {
    regfile::StoreConnection connection;
    regfile::StoreCommand command(connection);
    connection.setConnectionString(regfile::ConnectionString::forFile(path));
    regfile::RegFileWriter writer(command, regfile::trimmedIdString(id));
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    const int total = grid.RowCount() - 1;
    writer.writeRows(grid, [&](int row) {
        if (showProgress && (row % kProgressEvery == 0 || row == total))
            std::fprintf(stderr, "\r%d / %d rows", row, total);
        return true;
    });
    if (showProgress && total > 0) std::fprintf(stderr, "\n");
    connection.close();
}

const std::string kCreateUsage = "create KEYS REGFILE [--id S] [--force]";
const std::string kAppendUsage = "append KEYS REGFILE [--id S]";
const std::string kCountUsage = "count REGFILE";
const std::string kAddUsage = "add REGFILE KEY [--id S]";
const std::string kDeleteUsage = "delete REGFILE KEY [--id S]";
const std::string kFindUsage = "find REGFILE KEY [--id S]";

int createCommand(const std::vector<std::string>& args) {
    const Arguments a = parse(args, 2, true, kCreateUsage);
    const QString& keys = a.positional[0];
    const QString& path = a.positional[1];
    const bool exists = QFileInfo::exists(path);
    if (exists && !a.force) return refuse(path + QStringLiteral(" already exists (use --force to replace it)"));
    keylist::KeyGrid grid;
    keylist::loadKeyFile(grid, keys);
    if (regfile::trimmedIdString(a.id).isEmpty())
        printLine(stderr, QStringLiteral("warning: the ID string is empty; digests are of the keys alone"));
    // The old file goes only now that the keys have loaded.
    if (exists && !QFile::remove(path)) return refuse(text::kCannotRewrite);
    regfile::writeTemplate(path);
    writeGrid(grid, path, a.id);
    printLine(stdout, text::kCreated);
    return kExitOk;
}

int appendCommand(const std::vector<std::string>& args) {
    const Arguments a = parse(args, 2, false, kAppendUsage);
    const QString& keys = a.positional[0];
    const QString& path = a.positional[1];
    if (!regfile::canOpenForWriting(path)) return refuse(text::kDiskWriteError);
    keylist::KeyGrid grid;
    keylist::loadKeyFile(grid, keys);
    writeGrid(grid, path, a.id);
    printLine(stdout, text::kUpdated);
    return kExitOk;
}

int countCommand(const std::vector<std::string>& args) {
    const Arguments a = parse(args, 1, false, kCountUsage);
    std::printf("%lld\n", static_cast<long long>(regfile::countEntries(a.positional[0])));
    return kExitOk;
}

// The key as typed: an empty one is refused here, where the window would
// silently do nothing.
std::string keyDigest(const Arguments& a) {
    if (a.positional[1].isEmpty()) throw Error("The serial key is empty.");
    return regfile::typedKeyDigest(a.positional[1], a.id);
}

int addCommand(const std::vector<std::string>& args) {
    const Arguments a = parse(args, 2, false, kAddUsage);
    const std::string digest = keyDigest(a);
    if (!regfile::canOpenForWriting(a.positional[0])) return refuse(text::kCannotWrite);
    if (regfile::addEntry(a.positional[0], digest) == regfile::EntryOutcome::AlreadyExists) {
        printLine(stdout, text::kKeyExists);
        return kExitNo;
    }
    printLine(stdout, text::kKeyAdded);
    return kExitOk;
}

int deleteCommand(const std::vector<std::string>& args) {
    const Arguments a = parse(args, 2, false, kDeleteUsage);
    const std::string digest = keyDigest(a);
    if (!regfile::canOpenForWriting(a.positional[0])) return refuse(text::kCannotWrite);
    if (regfile::deleteEntry(a.positional[0], digest) == regfile::EntryOutcome::NotFound) {
        printLine(stdout, text::kKeyNotFound);
        return kExitNo;
    }
    printLine(stdout, text::kKeyDeleted);
    return kExitOk;
}

int findCommand(const std::vector<std::string>& args) {
    const Arguments a = parse(args, 2, false, kFindUsage);
    if (regfile::findEntry(a.positional[0], keyDigest(a)) == regfile::EntryOutcome::NotFound) {
        printLine(stdout, text::kKeyNotFound);
        return kExitNo;
    }
    printLine(stdout, QStringLiteral("Serial key found!"));
    return kExitOk;
}

const CommandRegistration kCreate("create", kCreateUsage, createCommand);
const CommandRegistration kAppend("append", kAppendUsage, appendCommand);
const CommandRegistration kCount("count", kCountUsage, countCommand);
const CommandRegistration kAdd("add", kAddUsage, addCommand);
const CommandRegistration kDelete("delete", kDeleteUsage, deleteCommand);
const CommandRegistration kFind("find", kFindUsage, findCommand);

}  // namespace
}  // namespace tolvane::cli
