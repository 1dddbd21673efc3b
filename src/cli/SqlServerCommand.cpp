// tolvane-cli sqlserver add|delete|upload: one key into or out of a key table
// over ODBC, as the SQL Server window does it, printing the window's message;
// or a whole key list into it, as the window's upload does. Outcomes on
// standard output, errors on standard error.
//
// The connection string comes from --connection, from a file
// (--connection-file) or from the environment, so that a password need not
// stand in the process list, where every local user can read it.
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/InputFile.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/OdbcConnectionString.h"
#include "platform/OdbcTableCheck.h"
#include "sqlserver/KeyTableOperation.h"
#include "sqlserver/KeyUpload.h"

namespace {

using namespace tolvane;

constexpr const char* kConnectionVariable = "TOLVANE_CONNECTION";
// A connection string is one line; a file much longer is not one.
constexpr std::size_t kConnectionFileLimit = 64 * 1024;

// The first line of the file `operand`, without its line end. A folder, FIFO
// or device is refused before it is opened (cli/InputFile.h).
QString readConnectionFile(const std::string& operand) {
    cli::inputPath(operand, cli::Presence::Required);
    std::FILE* f = std::fopen(operand.c_str(), "rb");
    if (!f) throw cli::InputError("cannot read the connection file '" + operand + "'");
    std::string text(kConnectionFileLimit, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw cli::InputError("cannot read the connection file '" + operand + "'");
    text.resize(got);
    const std::size_t end = text.find('\n');
    if (end == std::string::npos && got == kConnectionFileLimit)
        throw cli::InputError("the connection file '" + operand + "' holds no line of a connection string");
    if (end != std::string::npos) text.resize(end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return QString::fromStdString(text);
}

QString connectionString(const cli::Arguments& args) {
    if (args.has("connection")) return QString::fromStdString(args.value("connection"));
    if (args.has("connection-file")) return readConnectionFile(args.value("connection-file"));
    if (const char* fromEnvironment = std::getenv(kConnectionVariable)) return QString::fromLocal8Bit(fromEnvironment);
    return {};
}

// The command line's front: warnings on standard error, no questions (the
// upload asks none), no progress, never a stop but by a signal.
class CliUploadFront : public platform::BulkFront {
public:
    bool confirm(const QString&, const QString&, platform::MsgResult) override { return true; }
    void tell(const QString& text, const QString&, platform::MsgIcon) override {
        std::fprintf(stderr, "%s\n", text.toStdString().c_str());
    }
    void begin(const platform::BulkRunTexts&, std::int64_t) override {}
    bool advance(std::int64_t) override { return true; }
    void end() override {}
};

int upload(const cli::Arguments& args, const sqlserver::UploadSettings& settings) {
    keylist::KeyGrid grid;
    const QString path = cli::inputPath(args.operand(1), cli::Presence::Optional);
    cli::readingInput([&] { keylist::loadKeyFile(grid, path); });
    CliUploadFront front;
    const sqlserver::UploadResult result = sqlserver::uploadKeys(grid, settings, front);
    const QString message = sqlserver::uploadMessage(result);
    if (result.outcome == sqlserver::UploadOutcome::Failed) {
        std::fprintf(stderr, "%s\n", message.toStdString().c_str());
        return cli::kExitError;
    }
    std::printf("%s\n", message.toStdString().c_str());
    return cli::kExitOk;
}

int run(const cli::Arguments& args) {
    const std::string& verb = args.operand(0);
    if (verb != "add" && verb != "delete" && verb != "upload")
        throw cli::UsageError("unknown operation '" + verb + "' (add, delete or upload)");
    if (args.has("connection") && args.has("connection-file"))
        throw cli::UsageError("give --connection or --connection-file, not both");
    if (args.has("skip-existing") && verb != "upload") throw cli::UsageError("--skip-existing is for upload only");

    sqlserver::UploadSettings upload_;
    sqlserver::KeyTableSettings& settings = upload_.table;
    settings.connectionString = connectionString(args);
    if (args.has("table")) settings.table = QString::fromStdString(args.value("table"));
    if (args.has("field")) settings.field = QString::fromStdString(args.value("field"));
    if (args.has("id")) settings.idString = QString::fromStdString(args.value("id"));
    if (args.has("plain")) settings.hashed = false;
    upload_.skipExisting = args.has("skip-existing");

    // The window's checks, with its texts.
    if (settings.connectionString.isEmpty()) {
        std::fprintf(stderr, "%s\n", sqlserver::kConnectionMissing.toStdString().c_str());
        return cli::kExitError;
    }
    const QString key = QString::fromStdString(args.operand(1));
    if (key.isEmpty()) throw cli::UsageError(verb == "upload" ? "the key list is empty" : "the key is empty");

    try {
        if (verb == "upload") return upload(args, upload_);
        const auto outcome = verb == "add" ? sqlserver::addKey(settings, key) : sqlserver::deleteKey(settings, key);
        std::printf("%s\n", sqlserver::messageFor(outcome).text.toStdString().c_str());
        const bool done = outcome == sqlserver::KeyOutcome::Added || outcome == sqlserver::KeyOutcome::Deleted;
        return done ? cli::kExitOk : cli::kExitNo;
    } catch (const cli::InputError&) {
        throw;
    } catch (const Error& e) {
        const QString message =
            platform::scrubOdbcSecrets(QString::fromStdString(e.what()), settings.connectionString);
        std::fprintf(stderr, "%s\n", message.toStdString().c_str());
        // A table, field or database file that is not there is "not found".
        return dynamic_cast<const platform::MissingObjectError*>(&e) ? cli::kExitNo : cli::kExitError;
    }
}

const cli::CommandRegistration registration(
    {.name = "sqlserver",
     .operands = "add|delete KEY | upload KEYLIST",
     .summary = "add or delete one key, or upload a key list, in a database table over ODBC",
     .options = {{.name = "connection", .valueName = "STR", .help = "the ODBC connection string"},
                 {.name = "connection-file", .valueName = "FILE",
                  .help = "read the connection string from the first line of FILE"},
                 {.name = "table", .valueName = "T", .help = "the key table (Serials)"},
                 {.name = "field", .valueName = "F", .help = "the key field (SerialKey)"},
                 {.name = "id", .valueName = "S", .help = "the ID string, as typed (FullVersion)"},
                 {.name = "plain", .help = "store the key itself, not its digest"},
                 {.name = "skip-existing", .help = "upload: leave out values the field holds already, and repeats"}},
     .minOperands = 2,
     .maxOperands = 2},
    run);

}  // namespace
