#include "platform/jet/write/DataPage.h"

#include "platform/Error.h"

namespace tolvane::jet::write {

RowSpan rowSpan(const std::uint8_t* page, std::size_t row) {
    const std::size_t n = slotCount(page);
    if (row >= n || kDataHeader + 2 * n > kPageSize) throw Error("Row " + std::to_string(row) + " does not exist");
    const std::uint16_t word = getU16(page + kDataHeader + 2 * row);
    const std::size_t start = word & kSlotOffsetMask;
    const std::size_t end = row == 0 ? kPageSize : (getU16(page + kDataHeader + 2 * (row - 1)) & kSlotOffsetMask);
    if (start > end || end > kPageSize || start < kDataHeader + 2 * n) throw Error("Damaged data page");
    return {start, end - start, static_cast<std::uint16_t>(word & ~kSlotOffsetMask)};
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

bool rowFits(const std::uint8_t* page, std::size_t length) {
    return slotCount(page) < kMaxRowsPerPage && freeSpace(page) >= length + 2;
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

void deleteRow(std::uint8_t* page, std::size_t row) {
    const RowSpan span = rowSpan(page, row);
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
    putU16(page + 2, static_cast<std::uint32_t>(freeSpace(page) + span.length));
}

}  // namespace tolvane::jet::write
