#pragma once
// Memo and OLE values: a 12-byte header in the row, then the data inline, in
// one row of a long-value (LVAL) page, or in a chain of such rows.
//
// Header: length (low 30 bits) with flags in the top byte (0x80 inline,
// 0x40 one row elsewhere, 0x00 chain), a row pointer to the first LVAL row,
// 4 bytes unused. Each chained row starts with the row pointer of the next
// (0 at the end). The chain is bounded: a row seen twice or more data than
// the header announces is an Error naming the page.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jet/cache/PageSource.h"

namespace tolvane::jet {

inline constexpr std::size_t kLongValueHeader = 12;

// `field` is the column's variable-length value as stored in the row.
std::vector<uint8_t> readLongValue(PageSource& pages, const uint8_t* field, std::size_t length);

}  // namespace tolvane::jet
