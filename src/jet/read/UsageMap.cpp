/*
 * Locates a usage-map row through its row pointer and expands it into the page numbers it names,
 * leaving the bitmap decoding to forEachUsageMapPage.
 */
#include "jet/read/UsageMap.h"
#include "jet/Error.h"

#include <string>
#include <vector>

#include "jet/format/DataPage.h"
#include "jet/format/UsageBitmap.h"

namespace tolvane::jet {

UsageMapRow UsageMap::locate(PageSource& source, uint32_t rowPointer) {
    const uint32_t pageNumber = rowPointerPage(rowPointer);
    const DataPage page(source.page(pageNumber), pageNumber);
    const RowBounds b = page.row(rowPointerRow(rowPointer));
    // An empty row has no type byte, which locate reads from the row's first byte.
    if (b.size() < 1) {
        throw Error(usageMapName(rowPointer) + " is empty");
    }
    return {pageNumber, rowPointerRow(rowPointer), b.start, uint16_t(b.size()), page.bytes()[b.start]};
}

std::vector<uint32_t> UsageMap::read(PageSource& source, uint32_t rowPointer) {
    const UsageMapRow at = locate(source, rowPointer);
    // Copy the row: reading bitmap pages below may evict its page.
    const uint8_t* p = source.page(at.page) + at.offset;
    const std::vector<uint8_t> row(p, p + at.length);
    std::vector<uint32_t> pages;
    forEachUsageMapPage(
        rowPointer, row.data(), row.size(), [&](uint32_t mapPage) { return source.page(mapPage); },
        [&](uint64_t page) {
            if (page <= 0xFFFFFFu) pages.push_back(uint32_t(page));  // row pointers cannot name more
        });
    return pages;
}

}  // namespace tolvane::jet
