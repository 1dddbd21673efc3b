// libFuzzer target: any input, taken as a database file, goes through open,
// the catalog, every table's count and full scan, and every index walk. The
// only acceptable failure is tolvane::Error; crashes, sanitizer reports,
// hangs and runaway memory are findings.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/jet/Database.h"

using namespace tolvane::jet;

namespace {

const std::string& scratchPath() {
    static const std::string path = "/tmp/jet_read_fuzz_" + std::to_string(::getpid()) + ".mdb";
    return path;
}

void readEverything(const std::string& path) {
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
        } catch (const tolvane::Error&) {
            // One damaged table must not hide the others from the fuzzer.
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(scratchPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        readEverything(scratchPath());
    } catch (const tolvane::Error&) {
    }
    return 0;
}
