#pragma once
// Usage maps as stored, for reading and writing alike: which pages a map row
// names. A map is a row on a data page. Inline (type 0): 4-byte start page,
// then a bitmap, bit i (LSB first) = page start + i. Reference (type 1):
// 4-byte numbers of 0x05 bitmap pages; bitmap page j covers pages
// j*32736 .. j*32736+32735 with its bitmap at byte 4. Any other type, a row
// too short for its type, or a reference to a page that is not a 0x05 page
// is an Error naming the map.
#include <cstddef>
#include <cstdint>
#include <string>

#include "jet/Error.h"
#include "jet/format/Coding.h"
#include "jet/format/Layout.h"

namespace tolvane::jet {

// "usage map at page P row R", the name errors give a map.
inline std::string usageMapName(uint32_t mapRow) {
    return "usage map at page " + std::to_string(rowPointerPage(mapRow)) + " row " + std::to_string(rowPointerRow(mapRow));
}

inline bool usageBit(const uint8_t* bitmap, std::size_t i) { return (bitmap[i / 8] >> (i % 8)) & 1; }
inline void setUsageBit(uint8_t* bitmap, std::size_t i, bool on) {
    if (on) bitmap[i / 8] = uint8_t(bitmap[i / 8] | (1u << (i % 8)));
    else bitmap[i / 8] = uint8_t(bitmap[i / 8] & ~(1u << (i % 8)));
}

// Calls page(n) for every page the map row `row` (`length` bytes, a copy:
// bitmapPage may evict the page it came from) names, ascending; n is 64 bits
// wide so that a damaged start page cannot wrap around. bitmapPage(n) gives
// the bytes of page n (kPageSize of them).
template <class BitmapPage, class Page>
void forEachUsageMapPage(uint32_t mapRow, const uint8_t* row, std::size_t length, BitmapPage&& bitmapPage, Page&& page) {
    const auto addBits = [&](const uint8_t* bitmap, std::size_t bytes, uint64_t firstPage) {
        for (std::size_t i = 0; i < bytes; ++i) {
            uint8_t b = bitmap[i];
            while (b) {
                const int bit = __builtin_ctz(b);
                b = uint8_t(b & (b - 1));
                page(firstPage + i * 8 + std::size_t(bit));
            }
        }
    };
    if (length < 1) throw Error(usageMapName(mapRow) + " is empty");
    if (row[0] == usage_map::kInline) {
        if (length < usage_map::kInlineBitmap) throw Error(usageMapName(mapRow) + " is malformed: too short");
        addBits(row + usage_map::kInlineBitmap, length - usage_map::kInlineBitmap, le32(row + 1));
    } else if (row[0] == usage_map::kReference) {
        const std::size_t slots = (length - 1) / 4;
        for (std::size_t j = 0; j < slots; ++j) {
            const uint32_t mapPage = le32(row + 1 + 4 * j);
            if (mapPage == 0) continue;
            const uint8_t* bitmap = bitmapPage(mapPage);
            if (bitmap[0] != page_type::kUsageBitmap) {
                throw Error(usageMapName(mapRow) + " names page " + std::to_string(mapPage) +
                            ", which is not a usage bitmap page");
            }
            addBits(bitmap + usage_map::kBitmapPageData, kPageSize - usage_map::kBitmapPageData,
                    uint64_t(j) * usage_map::kPagesPerBitmapPage);
        }
    } else {
        throw Error(usageMapName(mapRow) + " has unknown type " + std::to_string(row[0]));
    }
}

}  // namespace tolvane::jet
