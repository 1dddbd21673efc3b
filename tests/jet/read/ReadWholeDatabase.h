#pragma once
// Everything a reader does with a file: open, catalog, each table's count,
// a scan with values, and every index walk. Shared by the damaged-file tests
// and the fuzzer, so both exercise the same paths.
#include <functional>
#include <string>

#include "jet/read/Database.h"

namespace tolvane::jet {

// Reads every table of `path`. An Error inside one table goes to
// `tableFailed` when given (and the next table is read), else it propagates;
// an Error opening the file or reading the catalog always propagates.
inline void readWholeDatabase(const std::string& path, const std::function<void(const Error&)>& tableFailed = {}) {
    const Database db = Database::open(path);
    for (const CatalogEntry& e : db.catalog()) {
        if (!e.isTable()) continue;
        try {
            const Table t = db.table(e.name);
            t.countRows();
            RowCursor c = t.cursor();
            while (c.next()) c.values();
            for (const Index& x : t.indexes()) {
                IndexWalk w = t.walkIndex(x.name);
                while (w.next()) {
                }
            }
        } catch (const Error& error) {
            if (!tableFailed) throw;
            tableFailed(error);
        }
    }
}

}  // namespace tolvane::jet
