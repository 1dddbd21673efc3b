// tolvane-cli sql KEYS [options]: the SQL script export of a key file, written
// as the export window's "Save as..." writes it. The defaults are those of
// the options dialog: MS SQL, table Serials, field SerialKey, ID string
// FullVersion, hashed.
#include <QString>
#include <cstdio>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "cli/ExportOutput.h"
#include "keylist/ExportStream.h"
#include "keylist/Import.h"

namespace tolvane::cli {
namespace {

int runSql(const Arguments& args) {
    keylist::SqlScriptOptions options;
    const std::string dialect = args.value("dialect", "mssql");
    if (dialect == "mssql")
        options.dialect = keylist::SqlDialect::MsSql;
    else if (dialect == "mysql")
        options.dialect = keylist::SqlDialect::MySql;
    else
        throw UsageError("unknown dialect '" + dialect + "' (mssql or mysql)");
    if (args.has("table")) options.tableName = argumentText(args.value("table"));
    if (args.has("field")) options.tableField = argumentText(args.value("field"));
    if (args.has("id")) options.idString = argumentText(args.value("id"));  // as typed, blanks included
    if (args.has("plain")) options.hashed = false;

    keylist::KeyGrid grid;
    loadKeysForExport(grid, args.operand(0));
    writeExport(args.value("output"),
                [&](keylist::TextFileWriter& writer) { keylist::writeSqlScriptExport(grid, options, writer); });
    return kExitOk;
}

const CommandRegistration registration(
    {.name = "sql",
     .operands = "KEYS",
     .summary = "the SQL script export of KEYS, as \"Save as...\" writes it",
     .options = {{.name = "dialect", .valueName = "mssql|mysql", .help = "the script's dialect (mssql)"},
                 {.name = "table", .valueName = "T", .help = "the table's name (Serials)"},
                 {.name = "field", .valueName = "F", .help = "the key field's name (SerialKey)"},
                 {.name = "id", .valueName = "S", .help = "the ID string, as typed (FullVersion)"},
                 {.name = "plain", .help = "insert the keys themselves, not their digests"},
                 kOutputOption},
     .minOperands = 1,
     .maxOperands = 1},
    runSql);

}  // namespace
}  // namespace tolvane::cli
