// The peer of the export benchmark: loads a key file as the CLI does and
// only hashes every row text with the ID string, nothing else.
//   export_hashloop KEYS
#include <QCoreApplication>
#include <chrono>
#include <cstdio>

#include "digest/sha2.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    tolvane::keylist::KeyGrid grid;
    tolvane::keylist::loadKeyFile(grid, QString::fromLocal8Bit(argv[1]));

    const auto start = std::chrono::steady_clock::now();
    tolvane::digest::Sha512Hasher hasher;
    std::string row;
    char hex[128];
    unsigned mix = 0;
    for (int r = 1; r < grid.RowCount(); ++r) {
        row.clear();
        for (int c = 1; c < grid.ColCount(); ++c) grid.AppendStrippedAnsi(c, r, row);
        hasher.hexInto(row, "FullVersion", hex);
        mix += static_cast<unsigned char>(hex[0]);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("hash loop only: %.3f s for %d rows (mix %u)\n", s, grid.RowCount() - 1, mix);
    return 0;
}
