#pragma once
// RowDecoder: typed column values from the bytes of one stored row.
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
#include <vector>

#include "platform/jet/Pager.h"
#include "platform/jet/RowLocation.h"
#include "platform/jet/TableDefinition.h"
#include "platform/jet/Value.h"

namespace tolvane::jet {

class RowDecoder {
public:
    // `where` names the row in messages. `variableColumns`: whether the table
    // has any (rows of tables without them have no variable offset table).
    // The bytes must stay valid while the decoder is used.
    RowDecoder(const uint8_t* row, std::size_t size, bool variableColumns, RowLocation where);

    bool isNull(const Column& c) const;
    // The column's raw stored bytes (variable or fixed); empty when null.
    // For Boolean columns this is empty; use isNull().
    std::pair<const uint8_t*, std::size_t> raw(const Column& c) const;
    // The typed value; long values are read through the pager.
    Value value(const Column& c, Pager& pager) const;
    // The same into `into`, reusing the text or binary buffer it holds when
    // the column's kind matches (see Value::resetText).
    void decode(const Column& c, Pager& pager, Value& into) const;

private:
    [[noreturn]] void malformed(const std::string& why) const;
    std::size_t fixedSize(const Column& c) const;

    const uint8_t* row_;
    std::size_t size_;
    RowLocation where_;
    uint16_t columnCount_ = 0;
    std::size_t maskSize_ = 0;
    uint16_t varCount_ = 0;
    std::size_t varTable_ = 0;   // offset of the entry for var index 0
    std::size_t dataEnd_ = 0;    // end-of-data offset
};

}  // namespace tolvane::jet
