#pragma once
// DataPage: a checked view of one data page (page type 0x01): table rows,
// usage-map rows and long-value rows all live on such pages.
//
// Rows are packed from the end of the page downwards: row 0 ends at 4096 and
// row i ends where row i-1 starts. Every slot is checked against the page
// before use, so a malformed offset table gives an Error naming the page.
#include <cstddef>
#include <cstdint>

#include "jet/format/Format.h"

namespace tolvane::jet {

struct RowBounds {
    uint16_t start = 0;   // first byte of the row in the page
    uint16_t end = 0;     // one past its last byte
    uint16_t flags = 0;   // data_page::kDeleted | data_page::kOverflow
    std::size_t size() const { return std::size_t(end - start); }
    bool deleted() const { return (flags & data_page::kDeleted) != 0; }
    bool overflow() const { return (flags & data_page::kOverflow) != 0; }
};

class DataPage {
public:
    // Throws if the page is not a data page or its slot count does not fit.
    DataPage(const uint8_t* bytes, uint32_t number);

    uint32_t number() const { return number_; }
    const uint8_t* bytes() const { return bytes_; }
    uint32_t owner() const { return le32(bytes_ + data_page::kOwner); }
    bool isLongValuePage() const { return owner() == data_page::kLongValueOwner; }
    uint16_t rowCount() const { return rows_; }
    // Bounds of row `row`; throws naming the page if the row does not exist or
    // its offsets are malformed.
    RowBounds row(uint16_t row) const;

private:
    const uint8_t* bytes_;
    uint32_t number_;
    uint16_t rows_;
};

}  // namespace tolvane::jet
