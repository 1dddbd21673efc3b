// libFuzzer target: the CSV loader on arbitrary bytes. The first byte picks
// where the rest is cut into two chunks, so chunk boundaries get exercised.
// Loading may fail (tolvane::Error) but must never crash, and every cell of
// a loaded grid must read back.
#include <cstddef>
#include <cstdint>

#include "keylist/CsvReader.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t rest = size - 1;
    const std::size_t cut = rest ? data[0] % (rest + 1) : 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    tolvane::keylist::KeyGrid grid;
    grid.Reset(2, 2);
    try {
        tolvane::keylist::CsvReader reader(grid, 1, 1);
        reader.feed(bytes, cut);
        reader.feed(bytes + cut, rest - cut);
        reader.finish();
    } catch (const tolvane::Error&) {
        return 0;
    }
    std::string sink;
    for (int r = 0; r < grid.RowCount() && r < 64; ++r) {
        grid.AppendCentringSuffixToRow(r, 1);
        for (int c = 0; c < grid.ColCount() && c < 64; ++c) {
            grid.AppendStrippedUtf8(c, r, sink);
            grid.AppendStrippedAnsi(c, r, sink);
        }
    }
    return 0;
}
