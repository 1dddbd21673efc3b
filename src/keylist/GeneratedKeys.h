#pragma once
// A new batch of keys in a key grid. The generator's text goes through the
// import's own loader and steps, so the grid is exactly what "Load
// CSV/TXT..." makes of the batch's plain-text export: one group per key
// column, header letters, row numbers and the centring suffix.
#include <optional>

#include "keylist/KeyGenerator.h"
#include "keylist/KeyGrid.h"

namespace tolvane::keylist {

// Whether any data cell of `grid` has text: a grid that a new batch would
// replace with loss (the start-up grid and an empty file's hold none).
bool holdsKeys(const KeyGrid& grid);

// A new batch in a fresh grid, so that a failure (the random source,
// avoidance, memory) or a stop leaves the grid that is shown as it was.
// Nothing when `progress` stopped the run; errors are raised as they come.
// The keys are drawn on a thread of their own while this one stores them;
// `progress` is called on this one.
std::optional<KeyGrid> generateKeyGrid(KeyGenerator& generator, const KeyGenerator::Progress& progress = {});

}  // namespace tolvane::keylist
