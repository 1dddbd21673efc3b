#include "jet/write/DataPageEdit.h"

#include <cstring>

#include "jet/Error.h"
#include "jet/format/DataPage.h"

namespace tolvane::jet::write {

RowSpan rowSpan(const std::uint8_t* page, std::uint32_t number, std::size_t row) {
    // The reader's checks: a deleted slot may be left with any offsets (it
    // reads as empty), a live one must lie between the slot table and the
    // end of the page.
    if (row > 0xFFFF) throw Error("data page " + std::to_string(number) + " has no row " + std::to_string(row));
    const RowBounds b = DataPage(page, number).row(static_cast<std::uint16_t>(row));
    const std::uint16_t word = le16(page + data_page::kRowTable + 2 * row);
    return {b.start, b.size(), static_cast<std::uint16_t>(word & ~data_page::kOffsetMask)};
}

std::size_t realFreeSpace(const std::uint8_t* page) {
    const std::size_t n = slotCount(page);
    const std::size_t tableEnd = data_page::kRowTable + 2 * n;
    const std::size_t top = n == 0 ? kPageSize : (le16(page + data_page::kRowTable + 2 * (n - 1)) & data_page::kOffsetMask);
    return top > tableEnd && top <= kPageSize ? top - tableEnd : 0;
}

void initDataPage(std::uint8_t* page, std::uint32_t tdefPage) {
    std::memset(page, 0, kPageSize);
    initZeroedDataPage(page, tdefPage);
}

void initZeroedDataPage(std::uint8_t* page, std::uint32_t tdefPage) {
    page[0] = 0x01;
    page[1] = 0x01;
    putLe16(page + 2, kPageSize - data_page::kRowTable);
    putLe32(page + 4, tdefPage);
}

bool packedInSlotOrder(const std::uint8_t* page, std::uint32_t number) {
    const std::size_t n = slotCount(page);
    std::size_t end = kPageSize;
    for (std::size_t i = 0; i < n; ++i) {
        rowSpan(page, number, i);  // raises for a live row that does not fit
        const std::size_t start = le16(page + data_page::kRowTable + 2 * i) & data_page::kOffsetMask;
        if (start > end || start < data_page::kRowTable + 2 * n) return false;
        end = start;
    }
    return true;
}

bool rowFits(const std::uint8_t* page, std::size_t length) {
    // The stored free space is trusted only as far as the page agrees: the
    // gap between the slot table and the lowest row must hold the row too.
    return slotCount(page) < data_page::kMaxRows && freeSpace(page) >= length + 2 && realFreeSpace(page) >= length + 2;
}

NewRow addRowSpace(std::uint8_t* page, std::size_t length) {
    const std::size_t n = slotCount(page);
    const std::size_t top = n == 0 ? kPageSize : (le16(page + data_page::kRowTable + 2 * (n - 1)) & data_page::kOffsetMask);
    const std::size_t start = top - length;
    putLe16(page + data_page::kRowTable + 2 * n, static_cast<std::uint32_t>(start));
    putLe16(page + 12, static_cast<std::uint32_t>(n + 1));
    putLe16(page + 2, static_cast<std::uint32_t>(freeSpace(page) - length - 2));
    return {n, page + start};
}

std::size_t addRow(std::uint8_t* page, const std::uint8_t* row, std::size_t length) {
    const NewRow placed = addRowSpace(page, length);
    std::memcpy(placed.bytes, row, length);
    return placed.row;
}

void deleteRow(std::uint8_t* page, std::uint32_t number, std::size_t row) {
    const RowSpan span = rowSpan(page, number, row);
    if (span.flags & data_page::kDeleted) throw Error("The row is already deleted");
    const std::size_t n = slotCount(page);
    std::size_t lowest = span.start;
    for (std::size_t i = row + 1; i < n; ++i) {
        // The rows after this one move, so each must lie inside the page
        // (a live one that does not is damage, and stops the delete); a
        // deleted slot with offsets in the header or the slot table stays
        // as it is, and so does everything else.
        rowSpan(page, number, i);
        const std::size_t at = le16(page + data_page::kRowTable + 2 * i) & data_page::kOffsetMask;
        if (at > lowest || at < data_page::kRowTable + 2 * n) {
            // Not packed in slot order (some other writer's page): only mark it.
            putLe16(page + data_page::kRowTable + 2 * row, data_page::kDeleted | data_page::kOverflow | span.start);
            return;
        }
        lowest = at;
    }
    // Rows after this one lie below it; move them up over the freed bytes.
    std::memmove(page + lowest + span.length, page + lowest, span.start - lowest);
    std::memset(page + lowest, 0, span.length);
    for (std::size_t i = row + 1; i < n; ++i) {
        const std::uint16_t w = le16(page + data_page::kRowTable + 2 * i);
        putLe16(page + data_page::kRowTable + 2 * i, (w & ~data_page::kOffsetMask) | ((w & data_page::kOffsetMask) + span.length));
    }
    putLe16(page + data_page::kRowTable + 2 * row, data_page::kDeleted | data_page::kOverflow | (span.start + span.length));
    putLe16(page + 2, static_cast<std::uint32_t>(std::min(freeSpace(page) + span.length, kPageSize - data_page::kRowTable)));
}

}  // namespace tolvane::jet::write
