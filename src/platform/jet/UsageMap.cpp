/*
 * Turns a usage-map row into the page numbers it marks. locate finds the row a row pointer names
 * and reads its first byte, the map type. read copies that row and then takes one of two paths. An
 * inline row carries a first page number at byte 1 and a bitmap of following pages. A reference
 * row carries 4-byte page numbers of bitmap pages, and each one is scanned as a bitmap over its
 * own fixed range of pages.
 */
#include "platform/jet/UsageMap.h"

#include <string>
#include <vector>

#include "platform/jet/DataPage.h"

namespace tolvane::jet {

namespace {

// Appends one page per set bit, in bit order: bit k of byte i stands for firstPage + i*8 + k. For
// example, firstPage 100 and byte 1 = 0x05 give pages 108 and 110. ctz finds the lowest set bit
// and b & (b-1) clears it, so the inner loop runs once per set bit.
void addBits(const uint8_t* bitmap, std::size_t bytes, uint64_t firstPage, std::vector<uint32_t>& out) {
    for (std::size_t i = 0; i < bytes; ++i) {
        uint8_t b = bitmap[i];
        while (b) {
            const int bit = __builtin_ctz(b);
            b = uint8_t(b & (b - 1));
            const uint64_t page = firstPage + i * 8 + std::size_t(bit);
            if (page <= 0xFFFFFFu) out.push_back(uint32_t(page));  // row pointers cannot name more
        }
    }
}

}  // namespace

UsageMapRow UsageMap::locate(Pager& pager, uint32_t rowPointer) {
    const uint32_t pageNumber = rowPointerPage(rowPointer);
    const DataPage page(pager.page(pageNumber), pageNumber);
    const RowBounds b = page.row(rowPointerRow(rowPointer));
    // A row of zero bytes has no type byte to read.
    if (b.size() < 1) {
        throw Error("usage map at page " + std::to_string(pageNumber) + " row " + std::to_string(rowPointerRow(rowPointer)) +
                    " is empty");
    }
    // The offset and length let read find the row's bytes again on the page; the first byte is the
    // map type.
    return {pageNumber, rowPointerRow(rowPointer), b.start, uint16_t(b.size()), page.bytes()[b.start]};
}

std::vector<uint32_t> UsageMap::read(Pager& pager, uint32_t rowPointer) {
    const UsageMapRow at = locate(pager, rowPointer);
    // Copy the row: reading bitmap pages below may evict its page.
    const uint8_t* p = pager.page(at.page) + at.offset;
    const std::vector<uint8_t> row(p, p + at.length);
    const std::string where = "usage map at page " + std::to_string(at.page) + " row " + std::to_string(at.row);
    std::vector<uint32_t> pages;
    if (at.type == usage_map::kInline) {
        if (row.size() < usage_map::kInlineBitmap) throw Error(where + " is malformed: too short");
        // The inline bitmap's bit 0 stands for the page number stored little-endian at byte 1.
        addBits(row.data() + usage_map::kInlineBitmap, row.size() - usage_map::kInlineBitmap, le32(row.data() + 1), pages);
    } else if (at.type == usage_map::kReference) {
        // After the type byte come 4-byte bitmap page numbers; a trailing partial slot is ignored,
        // so a 9-byte row has (9-1)/4 = 2 slots. locate guarantees at least one byte, so the
        // subtraction cannot wrap.
        const std::size_t slots = (row.size() - 1) / 4;
        for (std::size_t j = 0; j < slots; ++j) {
            const uint32_t mapPage = le32(row.data() + 1 + 4 * j);
            // A zero slot has no bitmap page, so its range of pages contributes nothing.
            if (mapPage == 0) continue;
            const uint8_t* bitmap = pager.page(mapPage);
            if (bitmap[0] != page_type::kUsageBitmap) {
                throw Error(where + " names page " + std::to_string(mapPage) + ", which is not a usage bitmap page");
            }
            // Slot j's bitmap starts at page j*kPagesPerBitmapPage, and every byte after the
            // page's header is scanned.
            addBits(bitmap + usage_map::kBitmapPageData, kPageSize - usage_map::kBitmapPageData,
                    uint64_t(j) * usage_map::kPagesPerBitmapPage, pages);
        }
    } else {
        throw Error(where + " has unknown type " + std::to_string(at.type));
    }
    return pages;
}

}  // namespace tolvane::jet
