/*
 * Scans a table row by row: the owned page list is taken once at construction, and next() resumes
 * from pageIndex_ and slot_, loading each slot's bytes into the one row_ buffer that decoder() and
 * the value readers read.
 */
#include "jet/read/RowCursor.h"

#include "jet/format/DataPage.h"
#include "jet/read/Table.h"

namespace tolvane::jet {

RowCursor::RowCursor(const Table& table) : table_(table), pages_(table.dataPages()) { row_.reserve(kPageSize); }

bool RowCursor::next() {
    while (pageIndex_ < pages_.size()) {
        const uint32_t n = pages_[pageIndex_];
        const uint8_t* bytes = table_.pages().page(n);
        // onPage_ is false when the cursor first reaches a page, so the owner check and slot count
        // run once per page.
        if (!onPage_) {
            if (!table_.isOwnDataPage(bytes)) {
                ++pageIndex_;
                continue;
            }
            slotCount_ = DataPage(bytes, n).rowCount();
            slot_ = 0;
            onPage_ = true;
        }
        while (slot_ < slotCount_) {
            const RowLocation at{n, uint16_t(slot_++)};
            // loadRow returns false for deleted slots and overflow targets, which are skipped
            // here.
            if (table_.loadRow(at, row_)) {
                at_ = at;
                return true;
            }
        }
        onPage_ = false;
        ++pageIndex_;
    }
    return false;
}

RowDecoder RowCursor::decoder() const { return RowDecoder(row_.data(), row_.size(), table_.hasVariableColumns(), at_); }

std::vector<Value> RowCursor::values() const {
    std::vector<Value> out;
    readValues(out);
    return out;
}

void RowCursor::readValues(std::vector<Value>& into) const {
    const std::vector<Column>& columns = table_.columns();
    const RowDecoder d = decoder();
    into.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) d.decode(columns[i], table_.pages(), into[i]);
}

Value RowCursor::value(std::size_t position) const {
    return decoder().value(table_.columns().at(position), table_.pages());
}

}  // namespace tolvane::jet
