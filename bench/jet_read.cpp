// jet_read FILE TABLE [REPEAT]: times the engine's reading paths on one
// table, best of REPEAT runs (default 5), each from a fresh open:
//   stored  open + the row count stored in the table definition (what
//           mdb-count reports)
//   count   open + count the rows by scanning the data pages
//   scan    open + decode every value of every row and turn it into text
//           (what an export does, short of writing the text out)
//   find    open + findFirst on the last row's value of the last column
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "jet/read/Database.h"

using namespace tolvane::jet;
using Clock = std::chrono::steady_clock;

// Best wall time of `repeat` runs; `cpu`, when given, gets the best
// processor time (user + system) of those runs.
template <typename F>
double best(int repeat, F f, double* cpu = nullptr) {
    double b = 1e300, c = 1e300;
    for (int i = 0; i < repeat; ++i) {
        const std::clock_t c0 = std::clock();
        const auto t0 = Clock::now();
        f();
        b = std::min(b, std::chrono::duration<double>(Clock::now() - t0).count());
        c = std::min(c, double(std::clock() - c0) / CLOCKS_PER_SEC);
    }
    if (cpu) *cpu = c;
    return b;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: jet_read FILE TABLE [REPEAT]\n");
        return 2;
    }
    const std::string file = argv[1], table = argv[2];
    const int repeat = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    try {
        uint64_t rows = 0, bytes = 0;
        Value last;
        uint32_t stored = 0;
        const double storedTime = best(repeat, [&] { stored = Database::open(file).table(table).rowCount(); });
        const double count = best(repeat, [&] { rows = Database::open(file).table(table).countRows(); });
        double scanCpu = 0;
        const double scan = best(repeat, [&] {
            const Database db = Database::open(file);
            const Table t = db.table(table);
            RowCursor c = t.cursor();
            std::vector<Value> row;  // decoded in place, row after row
            std::string text;
            bytes = 0;
            while (c.next()) {
                c.readValues(row);
                text.clear();
                for (const Value& v : row) v.appendTo(text);
                bytes += text.size();
            }
            if (!row.empty()) last = row.back();
        }, &scanCpu);
        bool found = false;
        const double find = best(repeat, [&] {
            const Database db = Database::open(file);
            const Table t = db.table(table);
            found = t.findFirst(t.columns().back().name, last).has_value();
        });
        std::printf("engine stored count      %u rows, %.4f s\n", stored, storedTime);
        std::printf("engine count by scan     %llu rows, %.4f s\n", static_cast<unsigned long long>(rows), count);
        std::printf("engine scan (all values) %llu bytes of text, %.4f s, CPU %.4f s\n",
                    static_cast<unsigned long long>(bytes), scan, scanCpu);
        std::printf("engine findFirst last    %s, %.4f s\n", found ? "found" : "NOT FOUND", find);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jet_read: %s\n", e.what());
        return 1;
    }
}
