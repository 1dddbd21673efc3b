#include "keylist/GeneratedKeys.h"

#include "keylist/CsvReader.h"
#include "keylist/Import.h"

namespace tolvane::keylist {

KeyGrid generateKeyGrid(KeyGenerator& generator, const KeyGenerator::Progress& progress) {
    KeyGrid grid;
    importWith(grid, [&](KeyGrid& g) {
        g.ReserveForText(generator.textBytes());
        CsvReader reader(g, g.CsvOriginCol(), g.CsvOriginRow());
        generator.writeLines([&](std::string_view block) { reader.feed(block.data(), block.size()); }, progress);
        reader.finish();
    });
    return grid;
}

}  // namespace tolvane::keylist
