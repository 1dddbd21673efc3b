// jet-read: the reader from the command line, for files written elsewhere
// (another system, another program).
//   jet-read FILE TABLE    "rows <stored> <scanned>", then every row as TSV
//                          in scan order (values as the reader gives them),
//                          then the consistency check: "check ok", or one
//                          problem a line and exit status 1
// Exit status 2: the file cannot be read.
#include "jet/Error.h"
#include "jet/read/Database.h"
#include "jet/check/Checker.h"

#include <cstdio>
#include <iostream>
#include <string>

using namespace tolvane::jet;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: jet-read FILE TABLE\n");
        return 2;
    }
    try {
        std::string out;
        {
            const Database db = Database::open(argv[1]);
            const Table t = db.table(argv[2]);
            std::string rows;
            std::uint64_t scanned = 0;
            for (RowCursor c = t.cursor(); c.next(); ++scanned) {
                bool first = true;
                for (const Value& v : c.values()) {
                    if (!first) rows += '\t';
                    first = false;
                    v.appendTo(rows);
                }
                rows += '\n';
            }
            out = "rows " + std::to_string(t.rowCount()) + " " + std::to_string(scanned) + "\n" + rows;
        }
        const check::CheckResult result = check::checkDatabase(argv[1]);
        for (const check::Problem& p : result.problems) out += p.line() + "\n";
        if (result.ok()) out += "check ok\n";
        std::cout << out;
        return result.ok() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jet-read: %s\n", e.what());
        return 2;
    }
}
