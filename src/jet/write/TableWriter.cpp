/*
 * Inserts and deletes rows of one table through the writer's page store. An insert builds the
 * encoded row and one key per index into reusable scratch, checks unique indexes, and then
 * reserves pages before anything changes. The row is then placed on the current insert page and
 * its index entries are added. Row count, AutoNumber and index counters live in def_ and reach the
 * TDEF page only in encodeIntoCache(). A failure after changes have begun abandons the store's
 * uncommitted work. After each operation, a commit is made if the store asks for one.
 */
#include "jet/Error.h"
#include "jet/format/Catalog.h"
#include "jet/format/DefinitionChain.h"
#include "jet/format/IndexKeyColumn.h"
#include "jet/format/Text.h"
#include "jet/write/DataPageEdit.h"
#include "jet/write/DatabaseWriter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace tolvane::jet {

using namespace write;

namespace {

// The reserve taken before each insert: a data page, a usage-map page, and
// for each index a split at every level plus a new root level.
constexpr std::uint32_t kPagesPerInsertReserve = 32;

// The definition through the format layer's chain reader; the writer also
// needs every byte the stored length promises.
Bytes readDefinition(PageStore& store, std::uint32_t tdefPage) {
    // The chain is read through the store, so pages changed but not yet committed are seen.
    DefinitionChain chain = readDefinitionChain(tdefPage, [&](std::uint32_t n) { return store.read(n); });
    if (chain.bytes.size() < chain.storedLength)
        throw Error("table definition at page " + std::to_string(tdefPage) + " is malformed: its length " +
                    std::to_string(chain.storedLength) + " runs past its pages");
    return std::move(chain.bytes);
}

std::int64_t parseInteger(const std::string& text, const std::string& column) {
    std::int64_t v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars takes no leading '+', so it is skipped here. "+12" gives 12, while "+", "" and
    // "12x" are refused.
    if (b != e && *b == '+') ++b;
    auto [ptr, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || ptr != e || b == e) throw Error("\"" + text + "\" is not a whole number (column " + column + ")");
    return v;
}

}  // namespace

TableWriter::TableWriter(PageStore& store, UsageMaps& maps, std::string name, std::uint32_t tdefPage)
    : store_(store), maps_(maps), name_(std::move(name)), tdefPage_(tdefPage),
      def_(TableDefinition::parse(readDefinition(store, tdefPage), tdefPage)), nodes_(store, tdefPage) {
    // trees_[i] belongs to def_.indexData[i]. The same index i is used for scratch_.keys, hasKey
    // and newKey.
    for (const auto& ri : def_.indexData) {
        trees_.emplace_back(nodes_, maps_, ri.rootPage, ri.usageMap);
        for (const auto& ic : ri.columns)
            if (!def_.columnByNumber(ic.columnNumber)) throw Error("Damaged index definition in table " + name_);
    }
    // New rows go to the newest page of the free-space map, as long as it
    // is one of this table's data pages.
    const std::vector<std::uint32_t> free = maps_.pages(def_.freeSpaceMap);
    // The page is reused only when it still belongs to this table and its rows lie in slot order.
    // Otherwise the first insert allocates a new page.
    if (!free.empty() && isTablePage(store_.read(free.back())) && packedInSlotOrder(store_.read(free.back()), free.back()))
        insertPage_ = free.back();
}

// Type byte 0x01 marks a data page, and the owning TDEF page number is at offset 4.
bool TableWriter::isTablePage(const std::uint8_t* page) const { return page[0] == 0x01 && le32(page + 4) == tdefPage_; }

namespace {

// A single zero byte with static storage, so a view can point at it for an absent Boolean.
const std::uint8_t kFalse = 0;

}  // namespace

void TableWriter::buildRow(const ColumnValues& values, std::uint32_t& autoNumber) {
    if (!layout_) layout_ = rowLayout(def_);
    RowScratch& s = scratch_;
    // Views are reset for each row, but values keep their buffers so later rows reuse the
    // allocations.
    s.views.assign(layout_->columnCount, ValueView{});
    if (s.values.size() < layout_->columnCount) s.values.resize(layout_->columnCount);
    for (std::size_t k = 0; k < values.size(); ++k) {
        const auto& [name, text] = values[k];
        // Callers name the same columns row after row: the k-th name of the
        // last row is checked first.
        const Column* c = nullptr;
        if (k < s.named.size() && s.named[k].first == name) {
            c = s.named[k].second;
        } else {
            for (const auto& col : def_.columns)
                if (sameIgnoringAsciiCase(name, col.name)) c = &col;  // names compare as the catalog's do
            if (!c) throw Error("Table " + name_ + " has no column " + name);
            if (s.named.size() <= k) s.named.resize(k + 1);
            s.named[k] = {name, c};
        }
        // The view's present flag is set only when a column is filled, so a second value for the
        // same column is caught here.
        if (s.views[c->number].present) throw Error("Column " + c->name + " is given twice");
        if (c->flags & column_flag::kAutoNumber) throw Error("Column " + c->name + " is filled by the database");
        Bytes& out = s.values[c->number];
        switch (c->columnType()) {
        case ColumnType::Text: {
            // The length of the encoded text is checked against the column's stored length.
            if (encodeTextInto(out, text, c->extraFlags & column_flag::kExtraCompressed) > c->length)
                throw Error("The value is too long for column " + c->name);
            break;
        }
        case ColumnType::LongInteger: {
            const std::int64_t v = parseInteger(text, c->name);
            if (v < INT32_MIN || v > INT32_MAX) throw Error("The value is out of range for column " + c->name);
            out.resize(4);
            // The cast keeps the two's-complement bits, so -1 is stored as FF FF FF FF.
            putLe32(out.data(), static_cast<std::uint32_t>(v));
            break;
        }
        case ColumnType::Integer: {
            const std::int64_t v = parseInteger(text, c->name);
            if (v < INT16_MIN || v > INT16_MAX) throw Error("The value is out of range for column " + c->name);
            out.resize(2);
            putLe16(out.data(), static_cast<std::uint16_t>(v));
            break;
        }
        case ColumnType::Byte: {
            const std::int64_t v = parseInteger(text, c->name);
            if (v < 0 || v > 255) throw Error("The value is out of range for column " + c->name);
            out.assign(1, static_cast<std::uint8_t>(v));
            break;
        }
        default:
            throw Error("Values of column " + c->name + " cannot be written by this engine (type " +
                        std::to_string(c->type) + ")");
        }
        s.views[c->number] = {out.data(), out.size(), true};
    }
    // The new AutoNumber is worked out in a local and stored into def_ only by placeRow(). An
    // insert that fails earlier therefore uses up no number. For example, with a stored 41 the
    // column gets 42.
    autoNumber = def_.autoNumber;
    for (const auto& c : def_.columns) {
        if (c.columnType() == ColumnType::Boolean && !s.views[c.number].present) s.views[c.number] = {&kFalse, 1, true};
        if ((c.flags & column_flag::kAutoNumber) && c.columnType() == ColumnType::LongInteger) {
            // The number stops at INT32_MAX, so a stored value never reads as negative.
            if (autoNumber >= static_cast<std::uint32_t>(INT32_MAX)) throw Error("The AutoNumber of table " + name_ + " is used up");
            ++autoNumber;
            Bytes& out = s.values[c.number];
            out.resize(4);
            putLe32(out.data(), autoNumber);
            s.views[c.number] = {out.data(), out.size(), true};
        }
    }
}

void TableWriter::indexKeys(const ValueView* row, std::size_t rowColumns) {
    RowScratch& s = scratch_;
    // The column pointers for each index are looked up once and rebuilt only if the index count
    // differs.
    if (s.indexColumns.size() != def_.indexData.size()) {
        s.indexColumns.clear();
        for (const auto& ri : def_.indexData) {
            s.indexColumns.emplace_back();
            for (const auto& ic : ri.columns) s.indexColumns.back().push_back(def_.columnByNumber(ic.columnNumber));
        }
    }
    s.keys.resize(def_.indexData.size());
    s.hasKey.assign(def_.indexData.size(), 0);
    for (std::size_t i = 0; i < def_.indexData.size(); ++i) {
        const IndexData& ri = def_.indexData[i];
        Bytes& key = s.keys[i];
        key.clear();
        bool allNull = true;
        for (std::size_t j = 0; j < ri.columns.size(); ++j) {
            const IndexColumn& ic = ri.columns[j];
            const Column& c = *s.indexColumns[i][j];
            // A decoded row from deleteRow() may have fewer entries than the column numbers, and a
            // missing entry counts as null.
            const ValueView v = ic.columnNumber < rowColumns ? row[ic.columnNumber] : ValueView{};
            if (!v.present) {
                if (ri.flags & (index_flag::kRequired)) throw Error("Column " + c.name + " must have a value (index)");
                key.push_back(nullKeyColumn(ic.ascending));
                continue;
            }
            allNull = false;
            if (c.columnType() == ColumnType::LongInteger) {
                std::uint8_t part[kLongKeyColumnSize];
                putLongKeyColumn(part, le32(v.data), ic.ascending);
                key.insert(key.end(), part, part + kLongKeyColumnSize);
            } else if (c.columnType() == ColumnType::Text) {
                if (!ic.ascending) throw Error("Descending text indexes are not supported");
                appendStoredTextKey(key, v.data, v.size);
            } else {
                throw Error("Indexes on column " + c.name + " cannot be maintained by this engine");
            }
        }
        // A key that is all nulls in an index that ignores nulls gets no entry.
        s.hasKey[i] = !(allNull && (ri.flags & index_flag::kIgnoreNulls));
    }
}

std::uint32_t TableWriter::pageWithRoom(std::size_t rowLength) {
    if (insertPage_ && rowFits(store_.read(insertPage_), rowLength)) return insertPage_;
    const std::uint32_t page = maps_.allocatePage();
    // initZeroedDataPage() relies on the appended page starting as all zeros.
    initZeroedDataPage(store_.change(page), tdefPage_);  // an appended page starts all zeros
    maps_.add(def_.ownedPagesMap, page);
    // The free-space map lists only the page that new rows go to.
    if (insertPage_) maps_.remove(def_.freeSpaceMap, insertPage_);
    maps_.add(def_.freeSpaceMap, page);
    insertPage_ = page;
    return page;
}

RowLocation TableWriter::insertRow(const ColumnValues& values) {
    std::uint32_t autoNumber = 0;
    buildRow(values, autoNumber);
    RowScratch& s = scratch_;
    const std::size_t rowLength = encodedRowLength(def_, *layout_, s.views.data());
    indexKeys(s.views.data(), s.views.size());
    const std::size_t indexCount = s.keys.size();
    s.newKey.assign(indexCount, 0);
    // Every unique-index check happens before any page changes. newKey records whether placeRow()
    // should count a new distinct key.
    for (std::size_t i = 0; i < indexCount; ++i) {
        if (!s.hasKey[i]) continue;
        s.newKey[i] = !trees_[i].containsKey(s.keys[i]);
        if (!s.newKey[i] && (def_.indexData[i].flags & index_flag::kUnique))
            throw Error("The row would duplicate a key of a unique index of table " + name_);
    }
    // The reserve is taken after all checks that can refuse the row, and before the first change.
    store_.reserve(kPagesPerInsertReserve);
    // From here on nothing can fail for want of room; a damaged page met on
    // the way stops the insert, and nothing of it is written.
    RowLocation placed;
    try {
        placed = placeRow(rowLength, autoNumber);
    } catch (const Error& e) {
        // Whatever placeRow() had already changed is dropped, so a partial insert is never
        // committed.
        store_.abandon(e.what());
        throw;
    }
    afterOperation();
    return placed;
}

RowLocation TableWriter::placeRow(std::size_t rowLength, std::uint32_t autoNumber) {
    RowScratch& s = scratch_;
    const std::size_t indexCount = s.keys.size();
    const std::uint32_t page = pageWithRoom(rowLength);
    // The row is encoded straight into its place on the page.
    const NewRow placed = addRowSpace(store_.change(page), rowLength);
    writeRow(def_, *layout_, s.views.data(), placed.bytes, rowLength);
    const std::size_t slot = placed.row;
    const std::uint32_t pointer = makeRowPointer(page, static_cast<std::uint32_t>(slot));
    for (std::size_t i = 0; i < indexCount; ++i) {
        if (!s.hasKey[i]) continue;
        trees_[i].insert(s.keys[i], pointer);
        if (s.newKey[i]) ++def_.indexData[i].uniqueEntries;
    }
    ++def_.rowCount;
    // This commits the number worked out by buildRow().
    def_.autoNumber = autoNumber;
    changed_ = true;
    return {page, static_cast<std::uint16_t>(slot)};
}

void TableWriter::forEachRow(const std::function<void(RowLocation, const RowValues&)>& visit) {
    // The owned-pages map is the only source of pages for the scan, so a data page missing from it
    // would be skipped.
    for (std::uint32_t page : maps_.pages(def_.ownedPagesMap)) {
        const std::uint8_t* p = store_.read(page);  // raises for a page past the end
        if (!isTablePage(p)) {
            // Long values and index pages of the table may be listed too;
            // anything else means a scan would miss rows.
            const bool longValues = p[0] == 0x01 && le32(p + 4) == data_page::kLongValueOwner;
            const bool indexPage = (p[0] == 0x03 || p[0] == 0x04) && le32(p + 4) == tdefPage_;
            if (longValues || indexPage) continue;
            throw Error("page " + std::to_string(page) + " in the owned-pages map of table " + name_ + " is not one of its pages");
        }
        const std::size_t n = slotCount(p);
        for (std::size_t i = 0; i < n; ++i) {
            // The page is fetched again for each row rather than kept, because reading an overflow
            // target and calling visit happen between rows.
            p = store_.read(page);
            const RowSpan s = rowSpan(p, page, i);
            if (s.flags & data_page::kDeleted) continue;
            if (s.flags & data_page::kOverflow) {
                // Overflow pointer: the row lives elsewhere.
                if (s.length < 4) throw Error("data page " + std::to_string(page) + " is malformed: row " + std::to_string(i) + " is a short overflow pointer");
                // The pointer keeps the page above the low byte and the row in that byte. For
                // example, 0x00001203 is page 18, row 3.
                const std::uint32_t target = le32(p + s.start);
                const std::uint8_t* q = store_.read(target >> 8);
                const RowSpan t = rowSpan(q, target >> 8, target & 0xFF);
                // The reported location is the pointer's slot, not the target, so deleteRow()
                // refuses it as an overflow row.
                visit({page, static_cast<std::uint16_t>(i)}, decodeRow(def_, q + t.start, t.length, {page, static_cast<std::uint16_t>(i)}));
                continue;
            }
            visit({page, static_cast<std::uint16_t>(i)}, decodeRow(def_, p + s.start, s.length, {page, static_cast<std::uint16_t>(i)}));
        }
    }
}

void TableWriter::forEachIndexEntry(std::size_t index, const std::function<void(const IndexEntry&)>& visit) {
    if (index >= trees_.size()) throw Error("No such index");
    trees_[index].forEach(visit);
}

std::optional<std::string> TableWriter::textOf(const RowValues& row, const std::string& column) const {
    const Column* c = def_.column(column);
    if (!c) throw Error("Table " + name_ + " has no column " + column);
    // A null value, or a column past the end of the decoded row, gives nullopt.
    if (c->number >= row.size() || !row[c->number]) return std::nullopt;
    const Bytes& v = *row[c->number];
    if (c->columnType() == ColumnType::Text || c->columnType() == ColumnType::Memo) return decodeText(v.data(), v.size());
    // The value is read as signed, so FF FF FF FF gives "-1".
    if (c->columnType() == ColumnType::LongInteger) return std::to_string(static_cast<std::int32_t>(le32(v.data())));
    throw Error("Column " + column + " is not text");
}

std::optional<RowLocation> TableWriter::findFirst(const std::string& column, const std::string& text) {
    const Column* c = def_.column(column);
    if (!c) throw Error("Table " + name_ + " has no column " + column);
    // The encoded form is built only for Text. For other types it stays empty, so a match depends
    // on textOf().
    const Bytes stored = c->columnType() == ColumnType::Text ? encodeText(text, c->extraFlags & column_flag::kExtraCompressed) : Bytes{};
    std::optional<RowLocation> found;
    struct Stop {};
    try {
        forEachRow([&](RowLocation at, const RowValues& row) {
            if (c->number >= row.size() || !row[c->number]) return;
            const Bytes& v = *row[c->number];
            // Two values in the plain compressed form (no mode switches) are
            // equal exactly when their bytes are; any other form is decoded.
            const auto plainCompressed = [](const Bytes& b) {
                // A value counts as plain compressed when it starts with FF FE and has no zero
                // byte after that.
                return b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE && std::find(b.begin() + 2, b.end(), 0) == b.end();
            };
            // Bytes that match are taken as equal at once. Only when both sides are plain
            // compressed does a byte mismatch settle the answer; otherwise the value is decoded
            // and compared.
            const bool equal = v == stored || (!(plainCompressed(v) && plainCompressed(stored)) && textOf(row, column) == text);
            if (equal) {
                found = at;
                // A throw ends the scan at the first match, since forEachRow() has no way to stop
                // early.
                throw Stop{};
            }
        });
    } catch (const Stop&) {
    }
    return found;
}

void TableWriter::deleteRow(RowLocation at) {
    // A failed background write is reported here, before the delete starts.
    store_.failIfAWriteFailed();
    if (at.page >= store_.pageCount() || !isTablePage(store_.read(at.page)))
        throw Error("Page " + std::to_string(at.page) + " holds no rows of table " + name_);
    const std::uint8_t* p = store_.read(at.page);
    const RowSpan s = rowSpan(p, at.page, at.row);
    if (s.flags & (data_page::kDeleted | data_page::kOverflow)) throw Error("That row of table " + name_ + " does not exist");
    const RowValues row = decodeRow(def_, p + s.start, s.length, at);
    std::vector<ValueView> views(row.size());
    for (std::size_t i = 0; i < row.size(); ++i)
        if (row[i]) views[i] = {row[i]->data(), row[i]->size(), true};
    indexKeys(views.data(), views.size());
    // The keys and flags are copied because keys[i] may be replaced below, and scratch_ is shared
    // with the next insert.
    std::vector<Bytes> keys = scratch_.keys;
    const std::vector<std::uint8_t> hasKey = scratch_.hasKey;
    const std::uint32_t pointer = makeRowPointer(at.page, at.row);
    // Every entry of the row is found before anything changes.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // When the rebuilt key does not find this row's entry, the whole index is scanned for an
        // entry with this row pointer.
        if (!hasKey[i] || trees_[i].containsEntry(keys[i], pointer)) continue;
        // The key could not be rebuilt as stored: find the entry by its row.
        std::optional<IndexEntry> entry;
        trees_[i].forEach([&](const IndexEntry& e) {
            if (e.row == pointer) entry = e;
        });
        if (!entry)
            throw Error("index " + std::to_string(i) + " of table " + name_ + " has no entry for row " +
                        std::to_string(at.page) + ":" + std::to_string(at.row) + " (the file is damaged)");
        keys[i] = entry->key.bytes();
    }
    try {
        // Every index entry is removed before the row itself is marked deleted. A failure in
        // between abandons all uncommitted changes.
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (hasKey[i] && !trees_[i].remove(keys[i], pointer)) throw Error("index " + std::to_string(i) + " of table " + name_ + " changed under a delete");
        write::deleteRow(store_.change(at.page), at.page, at.row);
    } catch (const Error& e) {
        store_.abandon(e.what());
        throw;
    }
    --def_.rowCount;
    changed_ = true;
    afterOperation();
}

void TableWriter::afterOperation() {
    if (!store_.wantsCommit()) return;
    // commit_, when set, takes over the whole commit. Otherwise this table's own state is encoded
    // and the store commits.
    if (commit_) {
        commit_();
    } else {
        encodeIntoCache();
        store_.commit();
    }
}

void TableWriter::encodeIntoCache() {
    // The index nodes are encoded even when no counter has changed.
    nodes_.encodeIntoCache();
    if (!changed_) return;
    std::uint8_t* p = store_.change(tdefPage_);
    putLe32(p + tdef::kRowCount, def_.rowCount);
    putLe32(p + tdef::kAutoNumber, def_.autoNumber);
    for (std::size_t i = 0; i < def_.indexData.size(); ++i) {
        // Each index has 12 bytes of counters. For example, index 2 has rowsCounter at
        // kRealIndexCounters+24 and uniqueEntries at +28.
        putLe32(p + tdef::kRealIndexCounters + 12 * i, def_.indexData[i].rowsCounter);
        putLe32(p + tdef::kRealIndexCounters + 12 * i + 4, def_.indexData[i].uniqueEntries);
    }
    changed_ = false;
}

// These free functions only forward to the TableWriter members of the same name.
RowLocation insertRow(TableWriter& table, const ColumnValues& values) { return table.insertRow(values); }
void deleteRow(TableWriter& table, RowLocation at) { table.deleteRow(at); }

}  // namespace tolvane::jet
