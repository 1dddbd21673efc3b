// "Generate keys..." without its window: N new keys into a key grid, as the
// window makes them (generateKeyGrid), timed from the request to the grid
// that the main window shows.
//   keygen_grid [COUNT [GROUPS LENGTH]]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "keylist/GeneratedKeys.h"

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const long long count = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    tolvane::keylist::KeyFormat format;
    if (argc > 3) {
        format.groups = std::atoi(argv[2]);
        format.groupLength = std::atoi(argv[3]);
    }
    const auto start = Clock::now();
    double firstReport = -1, lastReport = 0;
    long long reports = 0;
    tolvane::keylist::KeyGenerator generator(format, count);
    const auto grid = tolvane::keylist::generateKeyGrid(generator, [&](long long) {
        if (firstReport < 0) firstReport = std::chrono::duration<double>(Clock::now() - start).count();
        ++reports;
        lastReport = std::chrono::duration<double>(Clock::now() - start).count();
        return true;
    });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!grid) return 1;
    std::printf("%lld keys of %d x %d characters into the grid: %.2f s (first progress after %.3f s, the last after %.2f s, %lld reports), "
                "%d rows, %.1f MB of cell storage\n",
                count, format.groups, format.groupLength, seconds, firstReport, lastReport, reports, grid->RowCount(),
                grid->StorageBytes() / 1048576.0);
    return 0;
}
