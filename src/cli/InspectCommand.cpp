// tolvane-cli inspect FILE [TABLE]
//
// Without TABLE, for every user table in catalog order:
//   table<TAB>NAME<TAB>ROWS            ROWS counted by a scan
//   column<TAB>NAME<TAB>TYPE<TAB>SIZE  one per column, by column number;
//                                      TYPE as Access names it, SIZE the
//                                      stored length in bytes (Text: 2 per
//                                      character; Memo/OLE: 0)
//   index<TAB>NAME<TAB>COLUMNS<TAB>FLAGS  COLUMNS comma-separated, a
//                                      descending one followed by " DESC";
//                                      FLAGS comma-separated from primary,
//                                      unique, ignore-nulls, required,
//                                      foreign-key (empty when none)
// With TABLE, every row in scan order, values TAB-separated, escaped as
// `grid` does (\\ \t \r \n) and NULL as \N.
// A file that cannot be read (missing, not Jet 4, malformed) or a missing
// table: the message on stderr and exit status 1.
#include <cstdio>
#include <string>

#include "cli/Command.h"
#include "cli/InputFile.h"
#include "cli/TextEscape.h"
#include "platform/Error.h"
#include "jet/read/Database.h"

namespace tolvane::cli {
namespace {

using jet::Database;
using jet::Table;

std::string indexColumns(const Table& t, const jet::IndexData& data) {
    std::string s;
    for (const jet::IndexColumn& ic : data.columns) {
        if (!s.empty()) s += ",";
        const jet::Column* c = t.definition().columnByNumber(ic.columnNumber);
        s += c ? c->name : "#" + std::to_string(ic.columnNumber);
        if (!ic.ascending) s += " DESC";
    }
    return s;
}

std::string indexFlags(const jet::Index& x, const jet::IndexData& data) {
    std::string s;
    auto add = [&](const char* f) {
        if (!s.empty()) s += ",";
        s += f;
    };
    if (x.isPrimaryKey()) add("primary");
    if (data.isUnique() || x.isPrimaryKey()) add("unique");
    if (data.ignoresNulls()) add("ignore-nulls");
    if (data.isRequired()) add("required");
    if (x.isForeignKey()) add("foreign-key");
    return s;
}

void flush(std::string& out) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
}

void describe(const Database& db) {
    std::string out;
    for (const std::string& name : db.userTables()) {
        const Table t = db.table(name);
        out += "table\t" + t.name() + "\t" + std::to_string(t.countRows()) + "\n";
        for (const jet::Column& c : t.columns()) {
            out += "column\t" + c.name + "\t" + jet::columnTypeName(c.type) + "\t" + std::to_string(c.length) + "\n";
        }
        for (const jet::Index& x : t.indexes()) {
            const jet::IndexData& data = t.definition().dataOf(x);
            out += "index\t" + x.name + "\t" + indexColumns(t, data) + "\t" + indexFlags(x, data) + "\n";
        }
    }
    flush(out);
}

void dumpRows(const Database& db, const std::string& tableName) {
    const Table t = db.table(tableName);
    std::string out;
    out.reserve(1 << 16);
    jet::RowCursor c = t.cursor();
    while (c.next()) {
        const jet::RowDecoder d = c.decoder();
        bool first = true;
        for (const jet::Column& col : t.columns()) {
            if (!first) out.push_back('\t');
            first = false;
            const jet::Value v = d.value(col, t.pages());
            if (v.isNull()) {
                out += "\\N";
            } else {
                appendEscaped(v.toString(), out);
            }
        }
        out.push_back('\n');
        if (out.size() > (1 << 16) - 4096) flush(out);
    }
    flush(out);
}

int run(const Arguments& args) {
    inputPath(args.operand(0), Presence::Required);
    readingInput([&] {
        const Database db = Database::open(jet::file::pathFromText(args.operand(0)), jet::OpenMode::ReadOnly);  // the name as given
        if (args.operands().size() == 1) {
            describe(db);
        } else {
            dumpRows(db, args.operand(1));
        }
    });
    return kExitOk;
}

const CommandRegistration registration({.name = "inspect",
                                        .operands = "FILE [TABLE]",
                                        .summary = "the tables of any Jet 4 file, or the rows of one table",
                                        .minOperands = 1,
                                        .maxOperands = 2},
                                       run);

}  // namespace
}  // namespace tolvane::cli
