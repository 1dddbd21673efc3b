/*
 * Opens an existing database through a page store and keeps one TableWriter per user table, all
 * sharing the store, a page view over it and the usage maps. Table writers are created on first
 * request, looked up in the catalog, and get a callback that commits the whole database. commit()
 * first encodes every table's pending changes under the store's abandon-on-error guard, then
 * commits the store. close() does the same encoding unless the store has already failed, and it
 * always drops the table writers and closes the store.
 */
#include "jet/write/DatabaseWriter.h"

#include "jet/Error.h"
#include "jet/file/PathText.h"
#include "jet/format/Catalog.h"
#include "jet/format/Text.h"
#include "jet/write/DataPageEdit.h"
#include "jet/write/HeaderPage.h"
#include "jet/write/OpenCheck.h"
#include "jet/write/StorePages.h"
#include "jet/read/Database.h"

#include <algorithm>
#include <exception>

namespace tolvane::jet {

using write::PageStore;
using write::StorePages;
using write::UsageMaps;

DatabaseWriter::DatabaseWriter(const std::filesystem::path& path) : path_(path) {}

std::unique_ptr<DatabaseWriter> DatabaseWriter::open(const std::filesystem::path& path, file::Env& env) {
    return open(std::make_unique<PageStore>(path, env), env);
}

// The header page and the open checks run before the usage maps are built from the store.
std::unique_ptr<DatabaseWriter> DatabaseWriter::open(std::unique_ptr<write::PageStore> store, file::Env& env) {
    const std::filesystem::path path = store->path();
    std::unique_ptr<DatabaseWriter> db(new DatabaseWriter(path));
    db->store_ = std::move(store);
    db->pages_ = std::make_shared<StorePages>(*db->store_);
    write::checkHeaderPage(db->store_->read(0), file::pathText(path));
    write::checkBeforeChanging(path, env);
    db->maps_ = std::make_unique<UsageMaps>(*db->store_);
    return db;
}

// Committing first means the renamed file already holds every change so far. path_ changes only
// after the rename returns.
void DatabaseWriter::renameTo(const std::filesystem::path& target, bool replace) {
    commit();
    store_->renameTo(target, replace);
    path_ = target;
}

DatabaseWriter::~DatabaseWriter() {
    try {
        close();
    } catch (...) {
        // The file keeps the database of the last successful commit.
    }
}

std::vector<CatalogEntry> DatabaseWriter::catalog() {
    if (!isOpen()) throw Error("The database \"" + file::pathText(path_) + "\" is closed");
    return Database::readCatalog(Database::catalogTable(pages_));
}

std::vector<std::string> DatabaseWriter::tableNames() {
    std::vector<std::string> names;
    for (const auto& e : catalog())
        if (e.isUserTable()) names.push_back(e.name);
    return names;
}

TableWriter& DatabaseWriter::table(const std::string& name) {
    // Statements name the same table row after row.
    if (lastTable_ && name == lastName_) return *lastTable_;
    if (const auto open = tables_.find(name); open != tables_.end()) {
        lastName_ = name;
        lastTable_ = open->second.get();
        return *lastTable_;
    }
    std::vector<CatalogEntry> tables = catalog();
    std::erase_if(tables, [](const CatalogEntry& e) { return !e.isUserTable(); });
    const CatalogEntry* e = findTable(tables, name);
    if (!e) throw Error("The database \"" + file::pathText(path_) + "\" has no table " + name);
    // Writers are keyed by the catalog's spelling of the name, so two spellings that findTable()
    // matches to one table share a single writer.
    auto it = tables_.find(e->name);
    if (it == tables_.end()) {
        auto t = std::make_unique<TableWriter>(*store_, pages_, *maps_, e->name, e->definitionPage());
        // The callback captures this writer, so a table can trigger a commit that encodes every
        // open table.
        t->setCommitter([this] { commit(); });
        it = tables_.emplace(e->name, std::move(t)).first;
    }
    lastName_ = name;
    lastTable_ = it->second.get();
    return *lastTable_;
}

void DatabaseWriter::commit() {
    if (!isOpen()) return;
    // The tables' pending changes go into the pages first: half of them
    // there would be a torn database, so a failure abandons them all.
    store_->abandonOnError([&] {
        for (auto& [name, t] : tables_) t->encodeChanges();
    });
    store_->commit();
}

void DatabaseWriter::close() {
    if (!isOpen()) return;
    std::exception_ptr failure;
    // When the store has already failed, nothing more is encoded; the file keeps the last commit.
    if (!store_->failed()) {
        try {
            store_->abandonOnError([&] {
                for (auto& [name, t] : tables_) t->encodeChanges();
            });
        } catch (...) {
            // The error is kept so the table writers are dropped and the store is closed before it
            // is rethrown.
            failure = std::current_exception();  // abandoned: the file is released all the same
        }
    }
    lastTable_ = nullptr;
    tables_.clear();
    store_->close();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tolvane::jet
