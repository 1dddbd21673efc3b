#pragma once
// The key a row of a table stores in one of its indexes, from the row's
// stored values through the format layer's one key encoder
// (format/IndexKey.h), which the writer's trees and the check use too.
#include <optional>

#include "jet/format/IndexKey.h"
#include "jet/read/RowDecoder.h"
#include "jet/read/TableDefinition.h"

namespace tolvane::jet {

// The key bytes (all key columns null included, whether or not the index
// ignores such rows); std::nullopt where a key column has no encoding, and
// a reader then relies on the stored bytes alone.
std::optional<Bytes> encodeIndexKey(const TableDefinition& def, const IndexData& index, const RowDecoder& row);

}  // namespace tolvane::jet
