#include "jet/format/DataPage.h"

#include <string>

namespace tolvane::jet {

DataPage::DataPage(const uint8_t* bytes, uint32_t number) : bytes_(bytes), number_(number) {
    if (bytes[0] != page_type::kData) {
        throw Error("page " + std::to_string(number) + " is not a data page (page type " + std::to_string(bytes[0]) + ")");
    }
    rows_ = le16(bytes + data_page::kRowCount);
    if (data_page::kRowTable + 2 * std::size_t(rows_) > kPageSize) {
        throw Error("data page " + std::to_string(number) + " is malformed: " + std::to_string(rows_) + " row slots do not fit");
    }
}

RowBounds DataPage::row(uint16_t row) const {
    if (row >= rows_) {
        throw Error("data page " + std::to_string(number_) + " has no row " + std::to_string(row) + " (" +
                    std::to_string(rows_) + " rows)");
    }
    const uint16_t word = le16(bytes_ + data_page::kRowTable + 2 * row);
    RowBounds b;
    b.flags = word & (data_page::kDeleted | data_page::kOverflow);
    b.start = word & data_page::kOffsetMask;
    b.end = row == 0 ? uint16_t(kPageSize)
                     : uint16_t(le16(bytes_ + data_page::kRowTable + 2 * (row - 1)) & data_page::kOffsetMask);
    const std::size_t tableEnd = data_page::kRowTable + 2 * std::size_t(rows_);
    // A deleted row may be left with nothing (start == end); a live row may not
    // overlap the slot table, run backwards or end past the page (the 13-bit
    // offsets can name up to 8191).
    if (b.end > kPageSize || b.start > b.end || (b.start < tableEnd && !(b.deleted() && b.start == b.end))) {
        if (b.deleted() && b.end <= kPageSize) {
            b.start = b.end;  // nothing to read in a deleted row anyway
            return b;
        }
        throw Error("data page " + std::to_string(number_) + " is malformed: row " + std::to_string(row) +
                    " spans " + std::to_string(b.start) + ".." + std::to_string(b.end));
    }
    return b;
}

}  // namespace tolvane::jet
