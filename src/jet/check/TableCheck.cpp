/*
 * Checks one table from end to end. checkTable opens the table and hands it to a TableChecker. Its
 * run() first claims the definition pages and usage maps, then scans each owned data page,
 * decoding every live row and recording, for each index, what entry that row should have.
 * checkCounts and checkIndex compare the stored row count, the AutoNumber and each index tree with
 * that record, and checkLongValues claims the long-value pages. Errors thrown while reading become
 * Unreadable problems rather than ending the whole check.
 */
#include "jet/check/TableCheck.h"

#include <algorithm>
#include <optional>

#include "jet/format/DataPage.h"
#include "jet/read/IndexKey.h"
#include "jet/read/RowDecoder.h"
#include "jet/check/DefinitionRules.h"
#include "jet/check/IndexTreeWalk.h"

namespace tolvane::jet::check {

namespace {

// Packs a row location into one sortable number, with the slot in the low 8 bits: page 57, slot 3
// gives 57*256+3 = 14595, so locations order by page first, then by slot.
uint32_t packed(RowLocation at) { return (at.page << 8) | at.row; }

// Index keys are kept only as 64-bit hashes, so each row costs one word per index, not a whole
// key.
uint64_t keyHash(const std::vector<uint8_t>& key) {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (uint8_t b : key) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// What an index must hold for one row.
enum class Expect : uint8_t { KnownKey, AnyKey, NoEntry };

// One record per index, each vector indexed like rows_: keys holds the expected key's hash (0
// until known), expect says what the index must hold, and seen counts the entries found for that
// row.
struct IndexRows {
    std::vector<uint64_t> keys;     // parallel to the table's rows
    std::vector<Expect> expect;
    std::vector<uint8_t> seen;
};

// Checks one table in a single pass over its data pages, then measures each index and long-value
// map against what that pass recorded.
class TableChecker {
public:
    TableChecker(const Table& table, PageClaims& claims, Problems& problems)
        : table_(table), def_(table.definition()), pager_(table.pages()), claims_(claims), problems_(problems),
          where_("table " + table.name()) {}

    // Order matters: the scan fills rows_ and every index's expectations, which checkCounts and
    // checkIndex then read, so nothing that compares with rows may run before the scan.
    void run() {
        for (uint32_t p : def_.pages) claims_.claim(p, PageRole::TableDefinition, where_, where_);
        checkDefinitionRules(pager_, def_, where_, problems_);
        const std::vector<uint32_t> owned = claims_.claimMap(def_.ownedPagesMap, where_);
        // A separate owner name tells this map's claims apart from the owned-pages map's in
        // reports.
        const std::vector<uint32_t> free = claims_.claimMap(def_.freeSpaceMap, where_ + " (free space)");
        // Every page listed as having free space must also be one the table owns; binary_search
        // takes the returned list of owned pages as ascending.
        for (uint32_t p : free) {
            if (!std::binary_search(owned.begin(), owned.end(), p)) {
                problems_.add(ProblemKind::UsageMap, where_,
                              "its free-space map names " + pageName(p) + ", which is not one of its pages");
            }
        }
        // Sized before scanning, since scanPage appends one entry per live row to each index's
        // vectors.
        indexes_.resize(def_.indexData.size());
        for (uint32_t p : owned) scanPage(p);
        checkCounts();
        for (std::size_t i = 0; i < def_.indexData.size(); ++i) checkIndex(i);
        for (const LongValueMaps& lv : def_.longValueMaps) checkLongValues(lv);
    }

private:
    void scanPage(uint32_t n) {
        // A page that cannot be claimed (past the end, or owned elsewhere) is not read, so no
        // page's rows are counted twice.
        if (!claims_.claim(n, PageRole::TableData, where_, "the usage map of " + where_)) return;
        const uint8_t* bytes = pager_.page(n);
        // A page of the wrong type or owner is reported with its type byte and owner field, and
        // none of its rows are taken.
        if (!table_.isOwnDataPage(bytes)) {
            problems_.add(ProblemKind::PageType, where_,
                          "its usage map names " + pageName(n) + ", which is not one of its data pages (page type " +
                              std::to_string(bytes[0]) + ", owner " + std::to_string(le32(bytes + data_page::kOwner)) + ")");
            return;
        }
        // An unreadable row table loses the whole page: it is reported and no rows are recorded
        // from it.
        uint16_t slots = 0;
        try {
            slots = DataPage(bytes, n).rowCount();
        } catch (const Error& e) {
            return problems_.add(ProblemKind::Unreadable, where_, e.what());
        }
        for (uint16_t slot = 0; slot < slots; ++slot) {
            const uint16_t word = le16(pager_.page(n) + data_page::kRowTable + 2 * slot);
            // Deleted slots are neither counted nor expected in any index.
            if (word & data_page::kDeleted) continue;
            const RowLocation at{n, slot};
            // The row is recorded before it is loaded, with AnyKey for every index, so a row that
            // fails to load or decode still counts toward the row count and still needs an entry,
            // though its key is not compared.
            rows_.push_back(packed(at));
            for (IndexRows& x : indexes_) {
                x.keys.push_back(0);
                x.expect.push_back(Expect::AnyKey);
            }
            try {
                if (!table_.loadRow(at, row_)) continue;
                const RowDecoder d(row_.data(), row_.size(), table_.hasVariableColumns(), at);
                values_.resize(def_.columns.size());
                // Every column is decoded, not just index columns, so any undecodable value is
                // reported as Unreadable.
                for (std::size_t c = 0; c < def_.columns.size(); ++c) d.decode(def_.columns[c], pager_, values_[c]);
                noteRow(d);
            } catch (const Error& e) {
                problems_.add(ProblemKind::Unreadable, where_, e.what());
            }
        }
    }

    // The long-value pages a memo or OLE value of the row stored elsewhere
    // reaches (the value decoded, so its chain is sound).
    void claimLongValuePages(const std::pair<const uint8_t*, std::size_t>& field) {
        // Fields under 12 bytes, and those with the high bit of byte 3 set, carry no page pointer
        // and claim nothing.
        if (field.second < 12 || (field.first[3] & 0x80)) return;  // null, short or inline
        uint32_t ptr = le32(field.first + 4);
        // When `single` is set, only the first page is claimed.
        const bool single = (field.first[3] & 0x40) != 0;
        // The hop limit of 65536 ends a chain that loops back on itself; a zero pointer ends it
        // normally.
        for (std::size_t hop = 0; ptr != 0 && hop < 1u << 16; ++hop) {
            const uint32_t page = rowPointerPage(ptr);
            if (!claims_.claim(page, PageRole::LongValue, longValueOwner_, where_)) return;
            if (single) return;
            const DataPage lv(pager_.page(page), page);
            const RowBounds b = lv.row(rowPointerRow(ptr));
            // Each row of a multi-page chain begins with the 4-byte pointer to the next one.
            if (b.size() < 4) return;
            ptr = le32(lv.bytes() + b.start);
        }
    }

    // The AutoNumber and the index keys of the row just decoded.
    void noteRow(const RowDecoder& d) {
        // Long values are claimed only when non-null; for LongInteger AutoNumber columns the
        // largest value seen is kept with its column index for the report.
        for (std::size_t c = 0; c < def_.columns.size(); ++c) {
            const Column& col = def_.columns[c];
            if (col.isLongValue() && !values_[c].isNull()) claimLongValuePages(d.raw(col));
            if (col.isAutoNumber() && col.columnType() == ColumnType::LongInteger && !values_[c].isNull()) {
                const int32_t v = values_[c].asInt32();
                if (!largestAutoNumber_ || v > largestAutoNumber_->second) largestAutoNumber_ = {c, v};
            }
        }
        for (std::size_t i = 0; i < def_.indexData.size(); ++i) {
            const IndexData& index = def_.indexData[i];
            // Index columns name table columns by number, not position, so each is matched by its
            // number.
            bool allNull = true;
            for (const IndexColumn& ic : index.columns) {
                for (std::size_t c = 0; c < def_.columns.size(); ++c)
                    if (def_.columns[c].number == ic.columnNumber && !values_[c].isNull()) allNull = false;
            }
            IndexRows& x = indexes_[i];
            // All key columns null in an index that ignores nulls: the row must have no entry.
            if (allNull && index.ignoresNulls()) {
                x.expect.back() = Expect::NoEntry;
            } else if (const auto key = encodeIndexKey(def_, index, d)) {
                x.expect.back() = Expect::KnownKey;
                x.keys.back() = keyHash(*key);
            }
        }
    }

    void checkCounts() {
        if (def_.rowCount != rows_.size()) {
            problems_.add(ProblemKind::RowCount, where_,
                          "its definition says " + std::to_string(def_.rowCount) + " rows, a scan finds " +
                              std::to_string(rows_.size()));
        }
        // Only a positive largest value is compared, and only a strictly larger one is reported:
        // stored 40 with a largest ID of 42 is reported, stored 42 passes.
        if (largestAutoNumber_ && largestAutoNumber_->second > 0 &&
            uint32_t(largestAutoNumber_->second) > def_.autoNumber) {
            problems_.add(ProblemKind::AutoNumber, where_,
                          "its AutoNumber stands at " + std::to_string(def_.autoNumber) + ", below the largest " +
                              def_.columns[largestAutoNumber_->first].name + " " +
                              std::to_string(largestAutoNumber_->second));
        }
    }

    // Several logical indexes can share one index data; their names are joined with commas, and an
    // index data that no logical index names shows as "#i".
    std::string indexName(std::size_t i) const {
        std::string names;
        for (const Index& x : def_.indexes) {
            if (x.dataNumber != i) continue;
            if (!names.empty()) names += ", ";
            names += x.name;
        }
        return names.empty() ? "#" + std::to_string(i) : names;
    }

    void checkIndex(std::size_t i) {
        const IndexData& index = def_.indexData[i];
        const std::string where = where_ + ", index " + indexName(i);
        IndexRows& x = indexes_[i];
        // seen is reset for each index, one counter per live row.
        x.seen.assign(rows_.size(), 0);
        const std::vector<uint32_t> mapped = claims_.claimMap(index.usageMap, where);
        // The walk calls back once per entry with its key and row; entries are matched to rows by
        // binary search in rows_, which relies on rows_ being ascending.
        const IndexTreeShape shape =
            walkIndexTree(pager_, def_.firstPage(), index, where, claims_, problems_,
                          [&](const std::vector<uint8_t>& key, RowLocation at) {
                              const auto it = std::lower_bound(rows_.begin(), rows_.end(), packed(at));
                              if (it == rows_.end() || *it != packed(at)) {
                                  return problems_.add(ProblemKind::IndexDeadRow, where,
                                                       "an entry names " + at.toString() + ", which is not a live row");
                              }
                              const std::size_t r = std::size_t(it - rows_.begin());
                              // seen counts entries, so the second and each later entry for one
                              // row reports a duplicate.
                              if (x.seen[r]++) {
                                  problems_.add(ProblemKind::IndexStructure, where,
                                                at.toString() + " has more than one entry");
                              }
                              // A row expected to have no entry is reported whatever key its entry
                              // holds; AnyKey rows never have their key compared.
                              if (x.expect[r] == Expect::NoEntry) {
                                  problems_.add(ProblemKind::IndexWrongKey, where,
                                                "the entry for " + at.toString() +
                                                    " should not be there: its key columns are empty and the index ignores nulls");
                              } else if (x.expect[r] == Expect::KnownKey && x.keys[r] != keyHash(key)) {
                                  problems_.add(ProblemKind::IndexWrongKey, where,
                                                "the entry for " + at.toString() + " does not hold that row's key");
                              }
                          });
        // binary_search below takes both this list and mapped as ascending.
        const std::vector<uint32_t> tree = shape.pages();
        for (uint32_t p : tree) {
            if (!std::binary_search(mapped.begin(), mapped.end(), p)) {
                problems_.add(ProblemKind::UsageMap, where, "its usage map does not list its " + pageName(p));
            }
        }
        // Mapped pages no longer in the tree are claimed weakly, so finish() requires them free in
        // the global map unless another owner holds them.
        for (uint32_t p : mapped)
            if (!std::binary_search(tree.begin(), tree.end(), p)) claims_.claimWeakly(p, where);
        if (!shape.complete) return;  // rows under a damaged page would all be reported
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (!x.seen[r] && x.expect[r] != Expect::NoEntry) {
                // Unpacks a location: the high bits are the page, the low 8 the slot, so 14595
                // gives page 57, slot 3.
                const RowLocation at{rows_[r] >> 8, uint16_t(rows_[r] & 0xFF)};
                problems_.add(ProblemKind::RowNotIndexed, where, at.toString() + " has no entry");
            }
        }
    }

    // Both this and claimLongValuePages claim for longValueOwner_, so a page reached from a row
    // and also listed in the map is one owner's, not two.
    void checkLongValues(const LongValueMaps& lv) {
        const Column* column = def_.columnByNumber(lv.columnNumber);
        const std::string where = where_ + ", column " + (column ? column->name : "#" + std::to_string(lv.columnNumber));
        const std::vector<uint32_t> owned =
            lv.ownedPages != 0 ? claims_.claimMap(lv.ownedPages, where) : std::vector<uint32_t>{};
        for (uint32_t p : owned) {
            if (!claims_.claim(p, PageRole::LongValue, longValueOwner_, where)) continue;
            const uint8_t* bytes = pager_.page(p);
            // Each listed page must be a data page whose owner field marks it as holding long
            // values.
            if (bytes[0] != page_type::kData || le32(bytes + data_page::kOwner) != data_page::kLongValueOwner) {
                problems_.add(ProblemKind::PageType, where,
                              "its long-value map names " + pageName(p) + ", which is not a long-value page");
            }
        }
        // The free-space map's pages are claimed but not compared with the owned pages.
        if (lv.freeSpace != 0) claims_.claimMap(lv.freeSpace, where + " (free space)");
    }

    const Table& table_;
    const TableDefinition& def_;
    PageSource& pager_;
    PageClaims& claims_;
    Problems& problems_;
    std::string where_;
    // Declared after where_, so it is initialized from an already built where_.
    std::string longValueOwner_ = "the long values of " + where_;
    std::vector<uint32_t> rows_;  // live rows, ascending (page << 8 | slot)
    std::vector<IndexRows> indexes_;
    std::vector<uint8_t> row_;
    std::vector<Value> values_;
    std::optional<std::pair<std::size_t, int32_t>> largestAutoNumber_;  // column, value
};

}  // namespace

// A table that cannot be opened is reported once and not checked further; an Error during the
// check ends only this table's check, keeping the problems and claims made before it.
void checkTable(const Database& db, const CatalogEntry& entry, PageClaims& claims, Problems& problems) {
    const std::string where = "table " + entry.name;
    std::optional<Table> table;
    try {
        // The catalog is opened through catalogTable(), every other table by name.
        table.emplace(entry.definitionPage() == kCatalogDefinitionPage ? db.catalogTable() : db.table(entry.name));
    } catch (const Error& e) {
        return problems.add(ProblemKind::Unreadable, where, e.what());
    }
    try {
        TableChecker(*table, claims, problems).run();
    } catch (const Error& e) {
        problems.add(ProblemKind::Unreadable, where, e.what());
    }
}

}  // namespace tolvane::jet::check
