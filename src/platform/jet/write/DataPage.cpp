#include "platform/jet/write/DataPage.h"

#include "platform/Error.h"
#include "platform/jet/DataPage.h"

namespace tolvane::jet::write {

RowSpan rowSpan(const std::uint8_t* page, std::uint32_t number, std::size_t row) {
    // The reader's checks: a deleted slot may be left with any offsets (it
    // reads as empty), a live one must lie between the slot table and the
    // end of the page.
    if (row > 0xFFFF) throw Error("data page " + std::to_string(number) + " has no row " + std::to_string(row));
    const RowBounds b = DataPage(page, number).row(static_cast<std::uint16_t>(row));
    const std::uint16_t word = getU16(page + kDataHeader + 2 * row);
    return {b.start, b.size(), static_cast<std::uint16_t>(word & ~kSlotOffsetMask)};
}

std::size_t realFreeSpace(const std::uint8_t* page) {
    const std::size_t n = slotCount(page);
    const std::size_t tableEnd = kDataHeader + 2 * n;
    const std::size_t top = n == 0 ? kPageSize : (getU16(page + kDataHeader + 2 * (n - 1)) & kSlotOffsetMask);
    return top > tableEnd && top <= kPageSize ? top - tableEnd : 0;
}

void initDataPage(std::uint8_t* page, std::uint32_t tdefPage) {
    std::memset(page, 0, kPageSize);
    initZeroedDataPage(page, tdefPage);
}

void initZeroedDataPage(std::uint8_t* page, std::uint32_t tdefPage) {
    page[0] = 0x01;
    page[1] = 0x01;
    putU16(page + 2, kPageSize - kDataHeader);
    putU32(page + 4, tdefPage);
}

bool packedInSlotOrder(const std::uint8_t* page, std::uint32_t number) {
    const std::size_t n = slotCount(page);
    std::size_t end = kPageSize;
    for (std::size_t i = 0; i < n; ++i) {
        rowSpan(page, number, i);  // raises for a live row that does not fit
        const std::size_t start = getU16(page + kDataHeader + 2 * i) & kSlotOffsetMask;
        if (start > end || start < kDataHeader + 2 * n) return false;
        end = start;
    }
    return true;
}

bool rowFits(const std::uint8_t* page, std::size_t length) {
    // The stored free space is trusted only as far as the page agrees: the
    // gap between the slot table and the lowest row must hold the row too.
    return slotCount(page) < kMaxRowsPerPage && freeSpace(page) >= length + 2 && realFreeSpace(page) >= length + 2;
}

NewRow addRowSpace(std::uint8_t* page, std::size_t length) {
    const std::size_t n = slotCount(page);
    const std::size_t top = n == 0 ? kPageSize : (getU16(page + kDataHeader + 2 * (n - 1)) & kSlotOffsetMask);
    const std::size_t start = top - length;
    putU16(page + kDataHeader + 2 * n, static_cast<std::uint32_t>(start));
    putU16(page + 12, static_cast<std::uint32_t>(n + 1));
    putU16(page + 2, static_cast<std::uint32_t>(freeSpace(page) - length - 2));
    return {n, page + start};
}

std::size_t addRow(std::uint8_t* page, const std::uint8_t* row, std::size_t length) {
    const NewRow placed = addRowSpace(page, length);
    std::memcpy(placed.bytes, row, length);
    return placed.row;
}

void deleteRow(std::uint8_t* page, std::uint32_t number, std::size_t row) {
    const RowSpan span = rowSpan(page, number, row);
    if (span.flags & kSlotDeleted) throw Error("The row is already deleted");
    const std::size_t n = slotCount(page);
    std::size_t lowest = span.start;
    for (std::size_t i = row + 1; i < n; ++i) {
        const std::size_t at = getU16(page + kDataHeader + 2 * i) & kSlotOffsetMask;
        if (at > lowest) {
            // Not packed in slot order (some other writer's page): only mark it.
            putU16(page + kDataHeader + 2 * row, kSlotDeleted | kSlotOverflow | span.start);
            return;
        }
        lowest = at;
    }
    // Rows after this one lie below it; move them up over the freed bytes.
    std::memmove(page + lowest + span.length, page + lowest, span.start - lowest);
    std::memset(page + lowest, 0, span.length);
    for (std::size_t i = row + 1; i < n; ++i) {
        const std::uint16_t w = getU16(page + kDataHeader + 2 * i);
        putU16(page + kDataHeader + 2 * i, (w & ~kSlotOffsetMask) | ((w & kSlotOffsetMask) + span.length));
    }
    putU16(page + kDataHeader + 2 * row, kSlotDeleted | kSlotOverflow | (span.start + span.length));
    putU16(page + 2, static_cast<std::uint32_t>(std::min(freeSpace(page) + span.length, kPageSize - kDataHeader)));
}

}  // namespace tolvane::jet::write
