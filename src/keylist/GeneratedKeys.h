#pragma once
// A new batch of keys in a key grid. The generator's text goes through the
// import's own loader and steps, so the grid is exactly what "Load
// CSV/TXT..." makes of the batch's plain-text export: one group per key
// column, header letters, row numbers and the centring suffix.
#include "keylist/KeyGenerator.h"
#include "keylist/KeyGrid.h"

namespace tolvane::keylist {

// A fresh grid, so that a failure (the random source, avoidance, memory)
// leaves the grid that is shown as it was. Errors are raised as they come.
KeyGrid generateKeyGrid(KeyGenerator& generator, const KeyGenerator::Progress& progress = {});

}  // namespace tolvane::keylist
