#pragma once
// Changing data pages (type 0x01; their checked view is format/DataPage.h):
// rows packed from the end of the page downwards in slot order, a row-offset
// table after the 14-byte header. Flags in a slot word: 0x8000 deleted (or
// the target of an overflow pointer), 0x4000 overflow pointer; both together
// mark a deleted row.
#include "jet/format/Coding.h"
#include "jet/format/Layout.h"

namespace tolvane::jet::write {


struct RowSpan {
    std::size_t start = 0;
    std::size_t length = 0;
    std::uint16_t flags = 0;
};

inline std::size_t slotCount(const std::uint8_t* page) { return le16(page + data_page::kRowCount); }
inline std::size_t freeSpace(const std::uint8_t* page) { return le16(page + data_page::kFreeSpace); }

// Bounds of row `row` of data page `number` (slot i ends where slot i-1
// begins, slot 0 at the page end); a deleted slot may have length 0. Raises
// an Error naming the page when the page is not a data page, has no such
// row, or the row's offsets do not fit the page.
RowSpan rowSpan(const std::uint8_t* page, std::uint32_t number, std::size_t row);
// The gap between the slot table and the lowest row.
std::size_t realFreeSpace(const std::uint8_t* page);

// A fresh data page owned by the table whose definition starts at `tdefPage`
// (0 for a page of usage-map rows, data_page::kLongValueOwner for long values).
void initDataPage(std::uint8_t* page, std::uint32_t tdefPage);
// As initDataPage(), for a page already all zeros (a page just appended).
void initZeroedDataPage(std::uint8_t* page, std::uint32_t tdefPage);

// Whether every slot, deleted ones too, starts where the one before ends or
// below (as our writer and Access pack rows): only such a page takes new
// rows. Raises for a live row whose offsets do not fit the page.
bool packedInSlotOrder(const std::uint8_t* page, std::uint32_t number);
// Whether a row of `length` bytes fits (room for it and its slot, and fewer
// than 255 rows).
bool rowFits(const std::uint8_t* page, std::size_t length);
// Appends the row and returns its row number; the caller checked rowFits().
std::size_t addRow(std::uint8_t* page, const std::uint8_t* row, std::size_t length);
// As addRow(), for a caller that writes the row's bytes itself: the slot
// and its `length` bytes are taken, and `bytes` points at them (their
// content is whatever the page held there).
struct NewRow {
    std::size_t row;
    std::uint8_t* bytes;
};
NewRow addRowSpace(std::uint8_t* page, std::size_t length);

// Marks the row deleted and gives its bytes back to the page: the rows below
// it move up, its slot stays with length 0, as Access leaves it. Raises an
// Error naming the page when it or a live row after it does not fit the page.
void deleteRow(std::uint8_t* page, std::uint32_t number, std::size_t row);

}  // namespace tolvane::jet::write
