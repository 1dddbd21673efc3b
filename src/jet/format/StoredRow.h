#pragma once
// StoredRow: the parts of one stored row, checked against the row, for
// reading and writing alike.
//
// Row layout (Jet 4): column count (2), fixed area (each fixed column at
// 2 + its fixed offset), variable data, end-of-data offset (2), variable
// offset table in reverse order (2 each), variable column count (2), null
// mask (1 bit per column number, 1 = present). A column the row predates
// (number >= row's column count, or var index >= row's var count) is null.
// Boolean columns are the null-mask bit itself. Every offset is checked
// against the row; a bad one is an Error naming the row's place.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "jet/format/RowLocation.h"
#include "jet/format/Coding.h"

namespace tolvane::jet {

// One stored value seen in place, as a row holds it (present = false for
// NULL): rows are encoded from such views of reused buffers, and keys built.
struct StoredValue {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    bool present = false;
};

class StoredRow {
public:
    // `variableColumns`: whether the table has any (rows of tables without
    // them have no variable offset table). The bytes must stay valid while
    // the view is used.
    StoredRow(const uint8_t* row, std::size_t size, bool variableColumns, RowLocation where);

    uint16_t columnCount() const { return columnCount_; }
    // The null-mask bit of column `number` (false past the row's columns).
    bool present(uint16_t number) const {
        if (number >= columnCount_) return false;
        return (row_[size_ - maskSize_ + number / 8] >> (number % 8)) & 1;
    }
    // `length` bytes of the fixed area at `fixedOffset`; `name` names the
    // column when they lie outside the row.
    std::pair<const uint8_t*, std::size_t> fixed(uint16_t fixedOffset, std::size_t length, const std::string& name) const;
    // The value of variable column `varIndex` ({nullptr, 0} when the row
    // predates it).
    std::pair<const uint8_t*, std::size_t> variable(uint16_t varIndex, const std::string& name) const;

    [[noreturn]] void malformed(const std::string& why) const;

private:
    const uint8_t* row_;
    std::size_t size_;
    RowLocation where_;
    uint16_t columnCount_ = 0;
    std::size_t maskSize_ = 0;
    uint16_t varCount_ = 0;
    std::size_t varTable_ = 0;   // offset of the entry for var index 0
    std::size_t dataEnd_ = 0;    // end-of-data offset
};

// Inline: a scan makes one StoredRow per row and asks it for every value.
inline StoredRow::StoredRow(const uint8_t* row, std::size_t size, bool variableColumns, RowLocation where)
    : row_(row), size_(size), where_(where) {
    if (size_ < 2) malformed("shorter than its column count");
    columnCount_ = le16(row_);
    maskSize_ = (std::size_t(columnCount_) + 7) / 8;
    if (maskSize_ + 2 > size_) malformed("its null mask does not fit");
    if (!variableColumns) return;  // such rows end with the null mask
    const std::size_t countAt = size_ - maskSize_ - 2;
    if (countAt < 2) malformed("its variable column count does not fit");
    varCount_ = le16(row_ + countAt);
    const std::size_t tableBytes = 2 * std::size_t(varCount_) + 2;  // offsets + EOD
    if (tableBytes + 2 > countAt) malformed("its variable offset table does not fit");
    varTable_ = countAt - 2;
    dataEnd_ = le16(row_ + countAt - tableBytes);
}

inline std::pair<const uint8_t*, std::size_t> StoredRow::fixed(uint16_t fixedOffset, std::size_t length, const std::string& name) const {
    const std::size_t at = 2 + std::size_t(fixedOffset);
    if (at + length > size_ - maskSize_) malformed("column " + name + " lies outside the row");
    return {row_ + at, length};
}

inline std::pair<const uint8_t*, std::size_t> StoredRow::variable(uint16_t varIndex, const std::string& name) const {
    if (varIndex >= varCount_) return {nullptr, 0};
    const std::size_t entry = varTable_ - 2 * std::size_t(varIndex);
    const std::size_t start = le16(row_ + entry);
    const std::size_t end = varIndex + 1 < varCount_ ? le16(row_ + entry - 2) : dataEnd_;
    const std::size_t limit = varTable_ - 2 * std::size_t(varCount_);  // EOD field
    if (start > end || end > limit || start < 2) {
        malformed("column " + name + " spans " + std::to_string(start) + ".." + std::to_string(end));
    }
    return {row_ + start, end - start};
}

}  // namespace tolvane::jet
