#include "jet/read/Table.h"
#include "jet/Error.h"

#include "jet/format/DataPage.h"
#include "jet/read/RowDecoder.h"
#include "jet/read/UsageMap.h"

namespace tolvane::jet {

namespace {
// Overflow pointers may point at further overflow pointers; real files use
// one hop. The bound keeps malformed files from looping.
constexpr int kMaxOverflowHops = 8;
}  // namespace

Table::Table(std::shared_ptr<PageSource> pages, std::string name, TableDefinition definition)
    : pages_(std::move(pages)), name_(std::move(name)), def_(std::move(definition)) {
    for (const Column& c : def_.columns)
        if (!c.isFixed()) hasVariableColumns_ = true;
}

std::vector<uint32_t> Table::dataPages() const { return UsageMap::read(*pages_, def_.ownedPagesMap); }

bool Table::isOwnDataPage(const uint8_t* page) const {
    return page[0] == page_type::kData && le32(page + data_page::kOwner) == def_.firstPage();
}

uint64_t Table::countRows() const {
    uint64_t rows = 0;
    for (uint32_t n : dataPages()) {
        const uint8_t* bytes = pages_->page(n);
        if (!isOwnDataPage(bytes)) continue;
        const DataPage page(bytes, n);
        for (uint16_t r = 0; r < page.rowCount(); ++r)
            if (!page.row(r).deleted()) ++rows;  // row() checks the slot against the page
    }
    // A damaged slot table can add or hide rows that still look well-formed;
    // the count stored in the definition then disagrees.
    if (rows != def_.rowCount)
        throw Error("table " + name_ + " is damaged: " + std::to_string(rows) + " rows found, but its definition says " +
                    std::to_string(def_.rowCount));
    return rows;
}

bool Table::loadRow(const RowLocation& at, std::vector<uint8_t>& out) const {
    RowLocation cur = at;
    for (int hop = 0;; ++hop) {
        const uint8_t* bytes = pages_->page(cur.page);
        const DataPage page(bytes, cur.page);
        if (cur.row > 0xFF) throw Error(cur.toString() + " does not exist");
        const RowBounds b = page.row(cur.row);
        // The first slot decides: deleted or an overflow target is not a row.
        // The target of a pointer carries 0x8000 and is read as it stands.
        if (hop == 0 && b.deleted()) return false;
        if (!b.overflow() || (hop > 0 && b.deleted())) {
            out.assign(bytes + b.start, bytes + b.end);
            return true;
        }
        if (hop >= kMaxOverflowHops) throw Error(at.toString() + ": too many overflow pointers");
        if (b.size() < 4) throw Error(cur.toString() + " is malformed: an overflow pointer needs 4 bytes");
        const uint32_t ptr = le32(bytes + b.start);
        cur = RowLocation{rowPointerPage(ptr), rowPointerRow(ptr)};
    }
}

RowCursor Table::cursor() const { return RowCursor(*this); }

std::optional<RowLocation> Table::findFirst(const std::string& columnName, const Value& value) const {
    const Column* column = def_.column(columnName);
    if (!column) throw Error("table " + name_ + " has no column " + columnName);
    RowCursor c(*this);
    Value stored;  // one buffer for every row's value
    while (c.next()) {
        c.decoder().decode(*column, *pages_, stored);
        if (stored == value) return c.location();
    }
    return std::nullopt;
}

std::vector<Value> Table::readRow(const RowLocation& at) const {
    const uint8_t* bytes = pages_->page(at.page);
    if (!isOwnDataPage(bytes)) throw Error(at.toString() + " is not a row of table " + name_);
    std::vector<uint8_t> row;
    if (!loadRow(at, row)) throw Error(at.toString() + " of table " + name_ + " is deleted");
    const RowDecoder d(row.data(), row.size(), hasVariableColumns_, at);
    std::vector<Value> values;
    values.reserve(def_.columns.size());
    for (const Column& c : def_.columns) values.push_back(d.value(c, *pages_));
    return values;
}

IndexWalk Table::walkIndex(const std::string& indexName) const {
    const Index* index = def_.index(indexName);
    if (!index) throw Error("table " + name_ + " has no index " + indexName);
    return IndexWalk(*pages_, def_.dataOf(*index), indexName);
}

}  // namespace tolvane::jet
