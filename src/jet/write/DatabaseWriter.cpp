#include "jet/write/DatabaseWriter.h"

#include "jet/Error.h"
#include "jet/format/Catalog.h"
#include "jet/format/Text.h"
#include "jet/write/DataPageEdit.h"
#include "jet/write/HeaderPage.h"
#include "jet/write/OpenCheck.h"

#include <algorithm>

namespace tolvane::jet {

using namespace write;

DatabaseWriter::DatabaseWriter(const std::filesystem::path& path) : path_(path) {}

std::unique_ptr<DatabaseWriter> DatabaseWriter::open(const std::filesystem::path& path, file::Env& env) {
    return open(std::make_unique<PageStore>(path, env), env);
}

std::unique_ptr<DatabaseWriter> DatabaseWriter::open(std::unique_ptr<write::PageStore> store, file::Env& env) {
    const std::filesystem::path path = store->path();
    std::unique_ptr<DatabaseWriter> db(new DatabaseWriter(path));
    db->store_ = std::move(store);
    checkHeaderPage(db->store_->read(0), path.string());
    checkBeforeChanging(path.string(), env);
    db->maps_ = std::make_unique<UsageMaps>(*db->store_);
    return db;
}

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

std::vector<CatalogEntry> DatabaseWriter::userTables() {
    if (!isOpen()) throw Error("The database \"" + path_.string() + "\" is closed");
    TableWriter catalog(*store_, *maps_, "MSysObjects", kCatalogDefinitionPage);
    const TableDefinition& t = catalog.definition();
    const auto number = [&](const char* name) -> std::size_t {
        const Column* c = t.column(name);
        if (!c) throw Error(std::string("the system catalog has no usable column ") + name);
        return c->number;
    };
    const std::size_t id = number("Id"), parent = number("ParentId"), type = number("Type"), flags = number("Flags");
    std::vector<CatalogEntry> out;
    catalog.forEachRow([&](RowLocation at, const RowValues& row) {
        const auto value = [&](std::size_t column, std::size_t width) -> const std::uint8_t* {
            return column < row.size() && row[column] && row[column]->size() >= width ? row[column]->data() : nullptr;
        };
        CatalogEntry e;
        const std::uint8_t *vId = value(id, 4), *vType = value(type, 2), *vParent = value(parent, 4), *vFlags = value(flags, 4);
        const auto name = catalog.textOf(row, "Name");
        if (!vId || !vType || !name) return;
        e.id = static_cast<std::int32_t>(le32(vId));
        e.parentId = vParent ? static_cast<std::int32_t>(le32(vParent)) : 0;
        e.name = *name;
        e.type = static_cast<std::int16_t>(le16(vType));
        e.flags = vFlags ? le32(vFlags) : 0;
        e.location = at;
        if (e.isUserTable()) out.push_back(std::move(e));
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
    if (const auto open = tables_.find(name); open != tables_.end()) {
        lastName_ = name;
        lastTable_ = open->second.get();
        return *lastTable_;
    }
    const std::vector<CatalogEntry> tables = userTables();
    const CatalogEntry* e = findTable(tables, name);
    if (!e) throw Error("The database \"" + path_.string() + "\" has no table " + name);
    auto it = tables_.find(e->name);
    if (it == tables_.end()) {
        auto t = std::make_unique<TableWriter>(*store_, *maps_, e->name, e->definitionPage());
        t->setCommitter([this] { commit(); });
        it = tables_.emplace(e->name, std::move(t)).first;
    }
    lastName_ = name;
    lastTable_ = it->second.get();
    return *lastTable_;
}

void DatabaseWriter::commit() {
    if (!isOpen()) return;
    for (auto& [name, t] : tables_) t->encodeIntoCache();
    store_->commit();
}

void DatabaseWriter::close() {
    if (!isOpen()) return;
    if (!store_->failed())
        for (auto& [name, t] : tables_) t->encodeIntoCache();
    lastTable_ = nullptr;
    tables_.clear();
    store_->close();
}

}  // namespace tolvane::jet
