// tolvane-cli sql KEYS [options]: the SQL script export of a key file, written
// as the export window's "Save as..." writes it. The defaults are those of
// the options dialog: MS SQL, table Serials, field SerialKey, ID string
// FullVersion, hashed.
#include <QString>
#include <cstdio>

#include "cli/Command.h"
#include "cli/ExportOutput.h"
#include "keylist/ExportStream.h"
#include "keylist/Import.h"

namespace tolvane::cli {
namespace {

constexpr char kUsage[] =
    "sql KEYS [--dialect mssql|mysql] [--table T] [--field F] [--id S] [--plain] [-o OUT]";

int usageError(const std::string& why) {
    std::fprintf(stderr, "tolvane-cli sql: %s\nUsage: tolvane-cli %s\n", why.c_str(), kUsage);
    return kExitError;
}

int runSql(const std::vector<std::string>& args) {
    keylist::SqlScriptOptions options;
    std::string keys, out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "-o" || a == "--dialect" || a == "--table" || a == "--field" || a == "--id";
        if (takesValue && i + 1 >= args.size()) return usageError(a + " needs a value");
        if (a == "-o") {
            out = args[++i];
        } else if (a == "--dialect") {
            const std::string& d = args[++i];
            if (d == "mssql")
                options.dialect = keylist::SqlDialect::MsSql;
            else if (d == "mysql")
                options.dialect = keylist::SqlDialect::MySql;
            else
                return usageError("unknown dialect '" + d + "' (mssql or mysql)");
        } else if (a == "--table") {
            options.tableName = QString::fromLocal8Bit(args[++i]);
        } else if (a == "--field") {
            options.tableField = QString::fromLocal8Bit(args[++i]);
        } else if (a == "--id") {
            options.idString = QString::fromLocal8Bit(args[++i]);  // as typed, blanks included
        } else if (a == "--plain") {
            options.hashed = false;
        } else if (!a.empty() && a[0] == '-') {
            return usageError("unknown option '" + a + "'");
        } else if (keys.empty()) {
            keys = a;
        } else {
            return usageError("more than one key file");
        }
    }
    if (keys.empty()) return usageError("no key file");

    keylist::KeyGrid grid;
    if (!loadKeysForExport(grid, keys)) return kExitNo;
    writeExport(out, [&](keylist::TextFileWriter& writer) { keylist::writeSqlScriptExport(grid, options, writer); });
    return kExitOk;
}

const CommandRegistration registration("sql", kUsage, runSql);

}  // namespace
}  // namespace tolvane::cli
