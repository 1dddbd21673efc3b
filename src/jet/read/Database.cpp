/*
 * Opens a Jet 4 file through a shared Pager, checks and decodes page 0, then reads the system
 * catalog into a list of CatalogEntry values that later table lookups search. open() must run
 * these steps in order: file length, then header, then catalog, so a file that is not Jet 4 fails
 * on its header before any catalog parsing. Tables returned by table() and catalogTable() share
 * the database's pager, and each call reads its definition from the pages again.
 */
#include "jet/read/Database.h"

#include <cstring>

#include "jet/read/RowDecoder.h"

namespace tolvane::jet {

namespace {

// Throws unless the column exists with exactly this type, so readCatalog can later call asInt32,
// asText and asInt16 without checking types.
const Column& requireColumn(const TableDefinition& def, const char* name, ColumnType type) {
    const Column* c = def.column(name);
    if (!c || c->columnType() != type) {
        throw Error(std::string("the system catalog has no usable column ") + name);
    }
    return *c;
}

}  // namespace

DatabaseHeader Database::readHeader(const uint8_t* page0, const std::string& name) {
    const std::string notJet4 = name + " is not a Jet 4 database";
    // The first four bytes must be 00 01 00 00.
    if (page0[0] != 0x00 || page0[1] != 0x01 || page0[2] != 0x00 || page0[3] != 0x00) throw Error(notJet4);
    DatabaseHeader h;
    h.version = page0[header::kVersion];
    if (h.version == 0x00) throw Error(notJet4 + " (it is a Jet 3 database)");
    if (h.version != header::kJet4) throw Error(notJet4 + " (version byte " + std::to_string(h.version) + ")");
    // Unmasks a local copy, because page0 is const and belongs to the caller; the XOR runs over
    // header::kMaskLength bytes starting at kMaskStart.
    uint8_t plain[kPageSize];
    std::memcpy(plain, page0, kPageSize);
    for (std::size_t i = 0; i < header::kMaskLength; ++i) plain[header::kMaskStart + i] ^= header::kMask[i];
    h.codePage = le16(plain + header::kCodePage);
    h.databaseKey = le32(plain + header::kDatabaseKey);
    h.sortLocale = le16(plain + header::kSortOrder);
    h.sortVersion = plain[header::kSortOrder + 3];
    // Copies the raw 64-bit pattern into the double instead of converting its value.
    const uint64_t bits = le64(plain + header::kCreationDate);
    std::memcpy(&h.creationDate, &bits, 8);
    // Checked only after every field is decoded, so the header is complete up to this point.
    if (h.databaseKey != 0) throw Error(name + " is encrypted; encrypted Jet 4 databases are not supported");
    return h;
}

Database Database::open(const std::filesystem::path& path, OpenMode mode, file::Env& env) {
    auto pager = std::make_shared<Pager>(path, mode, Pager::kDefaultCapacity, env);
    // The file must reach past the catalog definition page, or the catalog read below would ask
    // for a page that does not exist.
    if (pager->pageCount() <= kCatalogDefinitionPage) throw Error(pager->name() + " is not a Jet 4 database (too short)");
    Database db(pager);
    db.header_ = readHeader(pager->page(kHeaderPage), pager->name());
    db.catalog_ = readCatalog(db.catalogTable());
    return db;
}

Table Database::catalogTable() const { return catalogTable(pager_); }

// Static so that any PageSource can be used; the shared pointer is moved into the Table, which
// keeps the source alive.
Table Database::catalogTable(std::shared_ptr<PageSource> pages) {
    TableDefinition def = readTableDefinition(*pages, kCatalogDefinitionPage);
    return Table(std::move(pages), "MSysObjects", std::move(def));
}

std::vector<CatalogEntry> Database::readCatalog(const Table& objects) {
    PageSource& pages = objects.pages();
    const TableDefinition& def = objects.definition();
    const Column& id = requireColumn(def, "Id", ColumnType::LongInteger);
    const Column& parentId = requireColumn(def, "ParentId", ColumnType::LongInteger);
    const Column& name = requireColumn(def, "Name", ColumnType::Text);
    const Column& type = requireColumn(def, "Type", ColumnType::Integer);
    const Column& flags = requireColumn(def, "Flags", ColumnType::LongInteger);

    std::vector<CatalogEntry> entries;
    RowCursor c = objects.cursor();
    while (c.next()) {
        const RowDecoder d = c.decoder();
        CatalogEntry e;
        const Value vId = d.value(id, pages), vParent = d.value(parentId, pages), vName = d.value(name, pages),
                    vType = d.value(type, pages), vFlags = d.value(flags, pages);
        // Rows missing Id, Name or Type are skipped; ParentId and Flags default to 0.
        if (vId.isNull() || vName.isNull() || vType.isNull()) continue;
        e.id = vId.asInt32();
        e.parentId = vParent.isNull() ? 0 : vParent.asInt32();
        e.name = vName.asText();
        e.type = vType.asInt16();
        // Read as a signed 32-bit value and reinterpreted, so -2147483646 becomes 0x80000002.
        e.flags = vFlags.isNull() ? 0 : uint32_t(vFlags.asInt32());
        e.location = c.location();
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<std::string> Database::userTables() const {
    std::vector<std::string> names;
    for (const CatalogEntry& e : catalog_)
        if (e.isUserTable()) names.push_back(e.name);
    return names;
}

Table Database::table(const std::string& name) const {
    const CatalogEntry* found = findTable(catalog_, name);
    if (!found) throw Error("no table " + name + " in " + this->name());
    // Uses the catalog's spelling of the name, not the caller's.
    return Table(pager_, found->name, readTableDefinition(*pager_, found->definitionPage()));
}

}  // namespace tolvane::jet
