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

constexpr const char* kUsage =
    "sqlserver add|delete --connection STR|--connection-file FILE [--table T] [--field F] [--id S] [--plain] KEY";
constexpr const char* kConnectionVariable = "TOLVANE_CONNECTION";

// The first line of `path`, without its line end; false when it cannot be read.
bool readConnectionFile(const std::string& path, QString& into) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(file.readAll());
    if (file.error() != QFileDevice::NoError) return false;
    const qsizetype end = text.indexOf(u'\n');
    if (end >= 0) text.truncate(end);
    if (text.endsWith(u'\r')) text.chop(1);
    into = text;
    return true;
}

int usageError(const std::string& why) {
    std::fprintf(stderr, "tolvane-cli sqlserver: %s\nusage: tolvane-cli %s\n", why.c_str(), kUsage);
    return cli::kExitError;
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("add or delete expected");
    const std::string& verb = args[0];
    if (verb != "add" && verb != "delete") return usageError("unknown operation '" + verb + "'");

    sqlserver::KeyTableSettings settings;
    std::vector<std::string> keys;
    bool connectionGiven = false;
    std::string connectionFile;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](QString& into) {
            if (i + 1 >= args.size()) return false;
            into = QString::fromStdString(args[++i]);
            return true;
        };
        bool ok = true;
        if (a == "--connection" || a == "--connection-file") {
            if (connectionGiven) return usageError("give --connection or --connection-file once");
            connectionGiven = true;
            if (a == "--connection") ok = value(settings.connectionString);
            else if (i + 1 < args.size()) connectionFile = args[++i];
            else ok = false;
        } else if (a == "--table") ok = value(settings.table);
        else if (a == "--field") ok = value(settings.field);
        else if (a == "--id") ok = value(settings.idString);
        else if (a == "--plain") settings.hashed = false;
        else if (a == "--") {
            // Everything after "--" is a key, even when it starts with "--".
            keys.insert(keys.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) return usageError("unknown option '" + a + "'");
        else keys.push_back(a);
        if (!ok) return usageError(a + " needs a value");
    }
    if (keys.size() != 1) return usageError("exactly one KEY expected");
    if (!connectionFile.empty() && !readConnectionFile(connectionFile, settings.connectionString)) {
        std::fprintf(stderr, "tolvane-cli sqlserver: cannot read the connection file '%s'\n", connectionFile.c_str());
        return cli::kExitError;
    }
    if (!connectionGiven) {
        if (const char* fromEnvironment = std::getenv(kConnectionVariable))
            settings.connectionString = QString::fromLocal8Bit(fromEnvironment);
    }

    // The window's checks, with its texts.
    if (settings.connectionString.isEmpty()) {
        std::fprintf(stderr, "%s\n", sqlserver::kConnectionMissing.toStdString().c_str());
        return cli::kExitError;
    }
    const QString key = QString::fromStdString(keys.front());
    if (key.isEmpty()) return usageError("the key is empty");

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

const cli::CommandRegistration registration("sqlserver", kUsage, run);

}  // namespace
