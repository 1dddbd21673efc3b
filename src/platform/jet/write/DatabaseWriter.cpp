/*
 * Opens an existing database file for writing and hands out one TableWriter per user table. open()
 * builds the page store, checks the header page and the file, and only then builds the usage maps.
 * User tables are found by scanning the catalog table row by row. Each TableWriter is cached under
 * its ASCII-lowercased name and shares the store and maps. Every TableWriter can commit the whole
 * database through its committer. commit() and close() flush every cached table before the store
 * writes its pages, and the destructor closes while swallowing any error.
 */
#include "platform/jet/write/DatabaseWriter.h"

#include "platform/Error.h"
#include "platform/jet/write/DataPage.h"
#include "platform/jet/write/HeaderPage.h"
#include "platform/jet/write/OpenCheck.h"
#include "platform/jet/write/Text.h"

#include <algorithm>

namespace tolvane::jet {

using namespace write;

namespace {

// Definition page of the catalog table, which userTables() opens under the name "MSysObjects".
constexpr std::uint32_t kCatalogTdef = 2;
// ParentId that a catalog row must carry for userTables() to list it.
constexpr std::uint32_t kTablesContainer = 0x0F000001;

// Folds ASCII letters only, the same in every locale; the other bytes of a
// UTF-8 name stay as they are.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

DatabaseWriter::DatabaseWriter(const std::filesystem::path& path) : path_(path) {}

std::unique_ptr<DatabaseWriter> DatabaseWriter::open(const std::filesystem::path& path) {
    // The store must exist before the checks, because the header check reads page 0 through it.
    std::unique_ptr<DatabaseWriter> db(new DatabaseWriter(path));
    db->store_ = std::make_unique<PageStore>(path);
    checkHeaderPage(db->store_->read(0), path.string());
    checkBeforeChanging(path.string());
    db->maps_ = std::make_unique<UsageMaps>(*db->store_);
    return db;
}

DatabaseWriter::~DatabaseWriter() {
    try {
        close();
    } catch (...) {
        // The file keeps the database of the last successful commit.
    }
}

std::vector<DatabaseWriter::CatalogEntry> DatabaseWriter::userTables() {
    if (!isOpen()) throw Error("The database \"" + path_.string() + "\" is closed");
    TableWriter catalog(*store_, *maps_, "MSysObjects", kCatalogTdef);
    std::vector<CatalogEntry> out;
    catalog.forEachRow([&](RowLocation, const RowValues& row) {
        const TableSpec& t = catalog.definition();
        const ColumnSpec* id = t.column("Id");
        const ColumnSpec* parent = t.column("ParentId");
        const ColumnSpec* type = t.column("Type");
        const ColumnSpec* flags = t.column("Flags");
        // Rows are skipped when the Id, ParentId or Type column is missing, or when Id or Type is
        // null; a missing Flags column or a null ParentId reads as 0.
        if (!id || !parent || !type || !row[type->number] || !row[id->number]) return;
        const int objectType = static_cast<std::int16_t>(getU16(row[type->number]->data()));
        const std::uint32_t objectFlags = flags && row[flags->number] ? getU32(row[flags->number]->data()) : 0;
        const std::uint32_t parentId = row[parent->number] ? getU32(row[parent->number]->data()) : 0;
        // Only the low 7 bits of Type are compared, so a type of 0x8001 passes like 1; a row with
        // either bit of 0x80000002 set in Flags is dropped.
        if ((objectType & 0x7F) != 1 || (objectFlags & 0x80000002u) || parentId != kTablesContainer) return;
        const auto name = catalog.textOf(row, "Name");
        // Masking keeps the low 24 bits of Id; table() passes the entry's second field to
        // TableWriter as the table's definition page.
        if (name) out.push_back({*name, getU32(row[id->number]->data()) & 0x00FFFFFFu});
    });
    return out;
}

std::vector<std::string> DatabaseWriter::tableNames() {
    std::vector<std::string> names;
    for (const auto& e : userTables()) names.push_back(e.name);
    return names;
}

TableWriter& DatabaseWriter::table(const std::string& name) {
    // Statements name the same table row after row.
    if (lastTable_ && name == lastName_) return *lastTable_;
    const std::string key = lower(name);
    auto it = tables_.find(key);
    if (it == tables_.end()) {
        // On a cache miss the whole catalog is scanned again, and a name with no match throws
        // after the scan.
        for (const auto& e : userTables()) {
            if (lower(e.name) != key) continue;
            auto t = std::make_unique<TableWriter>(*store_, *maps_, e.name, e.tdefPage);
            // A table's committer commits the whole database, flushing every cached table, not
            // only the one that asks.
            t->setCommitter([this] { commit(); });
            it = tables_.emplace(key, std::move(t)).first;
            break;
        }
    }
    if (it != tables_.end()) {
        lastName_ = name;
        lastTable_ = it->second.get();
        return *lastTable_;
    }
    throw Error("The database \"" + path_.string() + "\" has no table " + name);
}

void DatabaseWriter::commit() {
    if (!isOpen()) return;
    // Flushing first puts each table's pending changes into store pages before the store writes
    // and syncs them.
    for (auto& [name, t] : tables_) t->flush();
    store_->commit();
}

void DatabaseWriter::close() {
    if (!isOpen()) return;
    for (auto& [name, t] : tables_) t->flush();
    // The cached pointer is cleared along with the map, so a later table() call cannot return a
    // destroyed writer.
    lastTable_ = nullptr;
    tables_.clear();
    store_->close();
}

}  // namespace tolvane::jet
