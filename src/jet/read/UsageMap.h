#pragma once
// UsageMap: the set of pages that a usage-map row names.
//
// A map is a row on a data page, addressed by a row pointer. Type 0 (inline):
// 4-byte start page, then a bitmap, bit i (LSB first) = page start + i.
// Type 1 (reference): 4-byte numbers of 0x05 bitmap pages; bitmap page j
// covers pages j*32736 .. j*32736+32735 with its bitmap at byte 4.
// Any other type, or a reference to a page that is not a 0x05 page, is an
// Error naming the page.
#include <cstdint>
#include <vector>

#include "jet/cache/PageSource.h"

namespace tolvane::jet {

struct UsageMapRow {
    uint32_t page = 0;      // data page holding the map row
    uint16_t row = 0;
    uint16_t offset = 0;    // first byte of the row in that page
    uint16_t length = 0;
    uint8_t type = 0;       // usage_map::kInline or kReference
};

class UsageMap {
public:
    // Finds the row that `rowPointer` names (checks page and row).
    static UsageMapRow locate(PageSource& pages, uint32_t rowPointer);
    // The pages in the map, ascending.
    static std::vector<uint32_t> read(PageSource& pages, uint32_t rowPointer);
};

}  // namespace tolvane::jet
