#pragma once
// Table: one table of an open Database: its definition, its rows and its
// indexes.
//
// Rows are found through the table's owned-pages usage map, in page order,
// then slot order. Pages in that map that are not data pages of this table
// are skipped (as other readers do); slots flagged 0x8000 are deleted rows or
// targets of overflow pointers and are skipped; a slot flagged 0x4000 alone
// holds a pointer to the row's data elsewhere, which is followed (bounded).
// A Table shares its Database's Pager, so it may outlive the Database
// object; cursors and index walks must not outlive their Table.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jet/read/IndexWalk.h"
#include "jet/cache/PageSource.h"
#include "jet/read/RowCursor.h"
#include "jet/format/RowLocation.h"
#include "jet/read/TableDefinition.h"
#include "jet/read/Value.h"

namespace tolvane::jet {

class Table {
public:
    Table(std::shared_ptr<PageSource> pages, std::string name, TableDefinition definition);

    const std::string& name() const { return name_; }
    const TableDefinition& definition() const { return def_; }
    const std::vector<Column>& columns() const { return def_.columns; }
    const std::vector<Index>& indexes() const { return def_.indexes; }
    PageSource& pages() const { return *pages_; }

    // The row count stored in the definition (kept exact by careful writers).
    uint32_t rowCount() const { return def_.rowCount; }
    // The rows found by a scan, every slot checked against its page. Raises
    // an Error when that number is not the one the definition stores.
    uint64_t countRows() const;
    // The table's data pages (its owned-pages map), ascending.
    std::vector<uint32_t> dataPages() const;

    // A forward cursor over the live rows in scan order.
    RowCursor cursor() const;
    // The first row in scan order whose `columnName` equals `value` exactly
    // (same kind, same payload; text compared as UTF-8 bytes). Throws if the
    // column does not exist.
    std::optional<RowLocation> findFirst(const std::string& columnName, const Value& value) const;
    // The values of the live row at `at`, one per column(). Throws if there
    // is no live row there.
    std::vector<Value> readRow(const RowLocation& at) const;
    // Index entries of the named logical index in key order. Throws if the
    // table has no such index.
    IndexWalk walkIndex(const std::string& indexName) const;

    // The bytes of the live row at `at` (following an overflow pointer) into
    // `out`. False when the slot is deleted or an overflow target; throws when
    // `at` is not a row of a data page or the pointers are malformed.
    bool loadRow(const RowLocation& at, std::vector<uint8_t>& out) const;
    bool hasVariableColumns() const { return hasVariableColumns_; }
    // Whether page `n` is a data page of this table (pages in the owned map
    // that fail this are skipped by scans).
    bool isOwnDataPage(const uint8_t* page) const;

private:
    std::shared_ptr<PageSource> pages_;
    std::string name_;
    TableDefinition def_;
    bool hasVariableColumns_ = false;
};

}  // namespace tolvane::jet
