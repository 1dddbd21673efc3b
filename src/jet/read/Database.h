#pragma once
// Database: an open Jet 4 file and its system catalog.
//
// open() checks page 0 (magic, version byte 0x01 = Jet 4, no encryption key)
// and reads the catalog, MSysObjects, whose definition is always page 2.
// A table object in the catalog has Type 1 and its definition on page
// (Id & 0x00FFFFFF); user tables are those without the system flags
// 0x80000002. Errors: "... is not a Jet 4 database", "no table NAME in ...".
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "jet/cache/Pager.h"
#include "jet/format/RowLocation.h"
#include "jet/read/Table.h"
#include "jet/format/Catalog.h"

namespace tolvane::jet {

// Page 0 fields, unmasked.
struct DatabaseHeader {
    uint8_t version = 0;
    uint16_t codePage = 0;
    uint32_t databaseKey = 0;
    uint16_t sortLocale = 0;
    uint8_t sortVersion = 0;
    double creationDate = 0;
};

class Database {
public:
    // `env` stands in for the system's files in tests.
    static Database open(const std::filesystem::path& path, OpenMode mode = OpenMode::ReadOnly,
                         file::Env& env = file::Env::system());

    const std::filesystem::path& path() const { return pager_->path(); }
    // The path as messages show it.
    const std::string& name() const { return pager_->name(); }
    Pager& pager() const { return *pager_; }
    const DatabaseHeader& header() const { return header_; }

    const std::vector<CatalogEntry>& catalog() const { return catalog_; }
    // Names of the user tables, in catalog order.
    std::vector<std::string> userTables() const;
    // The table (user or system) of that name; exact match first, then ASCII
    // case-insensitive (Jet names are). Throws naming the table if missing.
    Table table(const std::string& name) const;
    // The catalog table itself.
    Table catalogTable() const;

    // Page 0 with bytes 0x18..0x97 unmasked.
    static DatabaseHeader readHeader(const uint8_t* page0, const std::string& name);
    // The catalog table over any page source (the writer's too), and every
    // object it lists, in catalog order; rows without an Id, a Name or a
    // Type are left out.
    static Table catalogTable(std::shared_ptr<PageSource> pages);
    static std::vector<CatalogEntry> readCatalog(const Table& catalog);

private:
    explicit Database(std::shared_ptr<Pager> pager) : pager_(std::move(pager)) {}

    std::shared_ptr<Pager> pager_;
    DatabaseHeader header_;
    std::vector<CatalogEntry> catalog_;
};

}  // namespace tolvane::jet
