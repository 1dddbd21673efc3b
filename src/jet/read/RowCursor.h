#pragma once
// RowCursor: forward iteration over the live rows of a Table, in scan order
// (owned pages ascending, slots in order). next() moves to the next row and
// returns false at the end; values are decoded only when asked for.
//
// For long scans, readValues() decodes a row into a vector the caller keeps
// from row to row: text and binary values reuse the buffers they had, so a
// scan allocates only while those buffers grow.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "jet/read/RowDecoder.h"
#include "jet/format/RowLocation.h"
#include "jet/read/Value.h"

namespace tolvane::jet {

class Table;

class RowCursor {
public:
    explicit RowCursor(const Table& table);

    bool next();
    const RowLocation& location() const { return at_; }
    // Values of the current row, one per Table::columns() entry.
    std::vector<Value> values() const;
    // The same into `into`, resized to one per column, reusing its buffers.
    void readValues(std::vector<Value>& into) const;
    // The value of column position `position` in Table::columns().
    Value value(std::size_t position) const;
    // A decoder over the current row's bytes (valid until next()).
    RowDecoder decoder() const;

private:
    const Table& table_;
    std::vector<uint32_t> pages_;
    std::size_t pageIndex_ = 0;
    uint32_t slot_ = 0;
    uint32_t slotCount_ = 0;
    bool onPage_ = false;
    RowLocation at_;
    std::vector<uint8_t> row_;
};

}  // namespace tolvane::jet
