#pragma once
// RowDecoder: typed column values from the bytes of one stored row.
//
// The row's layout and its checks are the format layer's (StoredRow).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jet/cache/PageSource.h"
#include "jet/format/RowLocation.h"
#include "jet/read/TableDefinition.h"
#include "jet/read/Value.h"
#include "jet/format/StoredRow.h"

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
    // The typed value; long values are read through the pages.
    Value value(const Column& c, PageSource& pages) const;
    // The same into `into`, reusing the text or binary buffer it holds when
    // the column's kind matches (see Value::resetText).
    void decode(const Column& c, PageSource& pages, Value& into) const;

private:
    std::size_t fixedSize(const Column& c) const;

    StoredRow row_;
};

}  // namespace tolvane::jet
