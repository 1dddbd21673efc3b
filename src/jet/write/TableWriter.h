#pragma once
// One user table opened for changes: rows appended and deleted, its
// indexes kept, its definition's counters updated. Rows are found and read
// through the reader's Table over the writer's pages (rows()).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jet/cache/PageSource.h"
#include "jet/format/RowLocation.h"
#include "jet/format/StoredRowEncoder.h"
#include "jet/format/TableDefinition.h"
#include "jet/read/Table.h"
#include "jet/write/IndexTree.h"
#include "jet/write/PageStore.h"
#include "jet/write/UsageMaps.h"

namespace tolvane::jet {

// Column name and value as UTF-8 text; columns not named are NULL, except an
// AutoNumber column, which the table fills.
using ColumnValues = std::vector<std::pair<std::string, std::string>>;

class TableWriter {
public:
    TableWriter(write::PageStore& store, std::shared_ptr<PageSource> pages, write::UsageMaps& maps, std::string name,
                std::uint32_t tdefPage);

    const std::string& name() const { return name_; }
    std::uint32_t rowCount() const { return def_.rowCount; }
    const TableDefinition& definition() const { return def_; }

    // The table as the reader sees it, over the writer's pages: rows are
    // found, scanned and read through it (one row cursor, one overflow rule).
    const Table& rows() const { return rows_; }

    // Appends one row; returns where it went.
    RowLocation insertRow(const ColumnValues& values);
    // Removes the row: slot marked deleted, its bytes given back to the page,
    // its entries removed from every index, the row count lowered.
    void deleteRow(RowLocation at);

    // Leaf entries of real index `index` in order.
    void forEachIndexEntry(std::size_t index, const std::function<void(const IndexEntry&)>& visit);

    // Writes the definition fields and index pages held in memory into the
    // page cache (not yet to disk).
    void encodeChanges();
    // Called between operations when the page cache asks for a commit.
    void setCommitter(std::function<void()> commit) { commit_ = std::move(commit); }

private:
    // Fills scratch_.views (and the buffers behind them) with the stored
    // values of a new row.
    void buildRow(const ColumnValues& values, std::uint32_t& autoNumber);
    // Fills scratch_.keys / hasKey with the key of the row in every index.
    void indexKeys(const StoredValue* row, std::size_t rowColumns);
    std::uint32_t pageWithRoom(std::size_t rowLength);
    // The part of an insert that changes pages.
    RowLocation placeRow(std::size_t rowLength, std::uint32_t autoNumber);

    write::PageStore& store_;
    write::UsageMaps& maps_;
    std::string name_;
    std::uint32_t tdefPage_;
    TableDefinition def_;
    Table rows_;  // over the definition as read; its rows are the pages'
    std::optional<RowLayout> layout_;  // worked out at the first insert
    // Buffers an insert reuses from row to row instead of allocating anew.
    struct RowScratch {
        std::vector<Bytes> values;      // by column number
        std::vector<StoredValue> views;   // by column number, into values
        std::vector<Bytes> keys;        // by real index
        std::vector<std::uint8_t> hasKey, newKey;
        std::vector<std::pair<std::string, const Column*>> named;  // names of the last row's values
        std::vector<std::vector<const Column*>> indexColumns;      // by real index, then index column
        std::vector<std::vector<ColumnType>> keyTypes;             // the same columns' types
        std::vector<StoredValue> keyValues;                        // one index's key values
    } scratch_;
    write::IndexNodeCache nodes_;
    std::vector<write::IndexTree> trees_;
    std::uint32_t insertPage_ = 0;  // 0: none known
    bool changed_ = false;
    std::function<void()> commit_;
    void afterOperation();
};

}  // namespace tolvane::jet
