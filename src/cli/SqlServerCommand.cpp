// tolvane-cli sqlserver add|delete: one key into or out of a key table over
// ODBC, as the SQL Server window does it, printing the window's message:
// outcomes on standard output, errors on standard error.
//
// The connection string comes from --connection, from a file
// (--connection-file) or from the environment, so that a password need not
// stand in the process list, where every local user can read it.
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "platform/Error.h"
#include "platform/OdbcConnectionString.h"
#include "sqlserver/KeyTableOperation.h"

namespace {

using namespace tolvane;

constexpr const char* kConnectionVariable = "TOLVANE_CONNECTION";

// The first line of `path`, without its line end; false when it cannot be read.
bool readConnectionFile(const std::string& path, QString& into) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(file.readAll());
    if (file.error() != QFileDevice::NoError) return false;
    const qsizetype end = text.indexOf(u'\n');
    if (end >= 0) text.truncate(end);
    if (text.endsWith(u'\r')) text.chop(1);
    into = text;
    return true;
}

int run(const cli::Arguments& args) {
    const std::string& verb = args.operand(0);
    if (verb != "add" && verb != "delete") throw cli::UsageError("unknown operation '" + verb + "' (add or delete)");
    if (args.has("connection") && args.has("connection-file"))
        throw cli::UsageError("give --connection or --connection-file, not both");

    sqlserver::KeyTableSettings settings;
    if (args.has("connection")) {
        settings.connectionString = QString::fromStdString(args.value("connection"));
    } else if (args.has("connection-file")) {
        const std::string path = args.value("connection-file");
        if (!readConnectionFile(path, settings.connectionString)) {
            std::fprintf(stderr, "tolvane-cli sqlserver: cannot read the connection file '%s'\n", path.c_str());
            return cli::kExitError;
        }
    } else if (const char* fromEnvironment = std::getenv(kConnectionVariable)) {
        settings.connectionString = QString::fromLocal8Bit(fromEnvironment);
    }
    if (args.has("table")) settings.table = QString::fromStdString(args.value("table"));
    if (args.has("field")) settings.field = QString::fromStdString(args.value("field"));
    if (args.has("id")) settings.idString = QString::fromStdString(args.value("id"));
    if (args.has("plain")) settings.hashed = false;

    // The window's checks, with its texts.
    if (settings.connectionString.isEmpty()) {
        std::fprintf(stderr, "%s\n", sqlserver::kConnectionMissing.toStdString().c_str());
        return cli::kExitError;
    }
    const QString key = QString::fromStdString(args.operand(1));
    if (key.isEmpty()) throw cli::UsageError("the key is empty");

    try {
        const auto outcome = verb == "add" ? sqlserver::addKey(settings, key) : sqlserver::deleteKey(settings, key);
        std::printf("%s\n", sqlserver::messageFor(outcome).text.toStdString().c_str());
        const bool done = outcome == sqlserver::KeyOutcome::Added || outcome == sqlserver::KeyOutcome::Deleted;
        return done ? cli::kExitOk : cli::kExitNo;
    } catch (const Error& e) {
        const QString message =
            platform::scrubOdbcSecrets(QString::fromStdString(e.what()), settings.connectionString);
        std::fprintf(stderr, "%s\n", message.toStdString().c_str());
        return cli::kExitError;
    }
}

const cli::CommandRegistration registration(
    {.name = "sqlserver",
     .operands = "add|delete KEY",
     .summary = "add or delete one key in a database table over ODBC",
     .options = {{.name = "connection", .valueName = "STR", .help = "the ODBC connection string"},
                 {.name = "connection-file", .valueName = "FILE",
                  .help = "read the connection string from the first line of FILE"},
                 {.name = "table", .valueName = "T", .help = "the key table (Serials)"},
                 {.name = "field", .valueName = "F", .help = "the key field (SerialKey)"},
                 {.name = "id", .valueName = "S", .help = "the ID string, as typed (FullVersion)"},
                 {.name = "plain", .help = "store the key itself, not its digest"}},
     .minOperands = 2,
     .maxOperands = 2},
    run);

}  // namespace
