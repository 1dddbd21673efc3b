#include "jet/write/OpenCheck.h"

#include "jet/read/Database.h"
#include "jet/read/LongValue.h"
#include "jet/read/UsageMap.h"

#include <algorithm>
#include <vector>

namespace tolvane::jet::write {

namespace {

void checkMapInFile(Pager& pager, uint32_t map, const std::string& what) {
    for (const uint32_t page : UsageMap::read(pager, map))
        if (page >= pager.pageCount())
            throw Error(what + " names page " + std::to_string(page) + ", past the end of the file (" +
                        std::to_string(pager.pageCount()) + " pages)");
}

// The maps of a table the writer never changes still count: a page they
// name past the end would be taken again by the next append, and the file
// would hold a page with two owners.
void checkMapsInFile(Pager& pager, const TableDefinition& def, const std::string& what) {
    checkMapInFile(pager, def.ownedPagesMap, what + ": its owned-pages map");
    checkMapInFile(pager, def.freeSpaceMap, what + ": its free-space map");
    for (const IndexData& index : def.indexData)
        checkMapInFile(pager, index.usageMap, what + ": index " + std::to_string(index.number) + ": its usage map");
    for (const LongValueMaps& lv : def.longValueMaps) {
        const Column* column = def.columnByNumber(lv.columnNumber);
        const std::string which = what + ": the long values of column " +
                                  (column ? column->name : "#" + std::to_string(lv.columnNumber));
        if (lv.ownedPages != 0) checkMapInFile(pager, lv.ownedPages, which + ": its owned-pages map");
        if (lv.freeSpace != 0) checkMapInFile(pager, lv.freeSpace, which + ": its free-space map");
    }
}

// Every memo or OLE value of the catalog stored outside its row is read
// whole: the pages it names lie inside the file, for the same reason.
void checkCatalogLongValues(Pager& pager, const Table& catalogTable) {
    const TableDefinition& def = catalogTable.definition();
    for (RowCursor rows = catalogTable.cursor(); rows.next();) {
        const RowDecoder row = rows.decoder();
        for (const Column& c : def.columns) {
            if (!c.isLongValue() || row.isNull(c)) continue;
            const auto [field, length] = row.raw(c);
            const std::string what = "table " + catalogTable.name() + ": " + rows.location().toString() +
                                     ", column " + c.name;
            if (length >= kLongValueHeader && !(field[3] & 0x80)) {
                const uint32_t page = rowPointerPage(le32(field + 4));
                if (page >= pager.pageCount())
                    throw Error(what + " names a long value on page " + std::to_string(page) +
                                ", past the end of the file (" + std::to_string(pager.pageCount()) + " pages)");
            }
            try {
                readLongValue(pager, field, length);
            } catch (const Error& e) {
                throw Error(what + ": " + e.what());
            }
        }
    }
}

// Each fixed column has bytes of the row's fixed area to itself: a value
// written into one column must not land in another (Yes/No columns live in
// the null mask and take none).
void checkFixedArea(const TableDefinition& def, const std::string& what) {
    std::vector<const Column*> fixed;
    for (const Column& c : def.columns)
        if (c.isFixed() && !c.isBoolean() && c.length > 0) fixed.push_back(&c);
    std::sort(fixed.begin(), fixed.end(), [](const Column* a, const Column* b) { return a->fixedOffset < b->fixedOffset; });
    const Column* reachesFurthest = nullptr;  // of the columns before, the one whose bytes end last
    for (const Column* c : fixed) {
        if (reachesFurthest && c->fixedOffset < reachesFurthest->fixedOffset + reachesFurthest->length)
            throw Error(what + ": columns " + reachesFurthest->name + " and " + c->name +
                        " overlap in the rows' fixed area");
        if (!reachesFurthest || c->fixedOffset + c->length > reachesFurthest->fixedOffset + reachesFurthest->length)
            reachesFurthest = c;
    }
}

void checkTable(Pager& pager, const Table& table) {
    const TableDefinition& def = table.definition();
    const std::string what = "table " + table.name();
    // Rows are built by column number and variable index: each must be
    // within the counts the definition gives, and taken once.
    std::vector<bool> number(def.maxColumns), variable(def.varColumns);
    for (const Column& c : def.columns) {
        if (c.number >= def.maxColumns || number[c.number])
            throw Error(what + ": column " + c.name + " has a bad number (" + std::to_string(c.number) + ")");
        number[c.number] = true;
        if (c.isFixed()) continue;
        if (c.varIndex >= def.varColumns || variable[c.varIndex])
            throw Error(what + ": column " + c.name + " has a bad variable index (" + std::to_string(c.varIndex) + ")");
        variable[c.varIndex] = true;
    }
    checkFixedArea(def, what);
    checkMapsInFile(pager, def, what);
    // The definition must describe the rows as stored: the first row is
    // decoded whole (a damaged column layout shows there).
    RowCursor first = table.cursor();
    if (first.next()) first.values();
    for (const IndexData& index : def.indexData) {
        const std::string which = what + ": index " + std::to_string(index.number);
        if (index.rootPage == 0 || index.rootPage >= pager.pageCount())
            throw Error(which + " has its root on page " + std::to_string(index.rootPage) + ", outside the file");
        const uint8_t* root = pager.page(index.rootPage);
        if ((root[0] != page_type::kIndexLeaf && root[0] != page_type::kIndexNode) ||
            le32(root + index_page::kOwner) != def.firstPage())
            throw Error(which + ": page " + std::to_string(index.rootPage) + " is not an index page of this table");
    }
}

}  // namespace

void checkBeforeChanging(const std::string& path, file::Env& env) {
    try {
        const Database db = Database::open(path, OpenMode::ReadOnly, env);
        Pager& pager = db.pager();
        const UsageMapRow global = UsageMap::locate(pager, makeRowPointer(kGlobalUsageMapPage, 0));
        if (global.length < usage_map::kInlineBitmap ||
            (global.type != usage_map::kInline && global.type != usage_map::kReference))
            throw Error("the global usage map on page 1 is malformed");
        const Table catalogTable = db.catalogTable();
        checkTable(pager, catalogTable);
        checkCatalogLongValues(pager, catalogTable);
        for (const CatalogEntry& e : db.catalog()) {
            if (e.isUserTable()) checkTable(pager, db.table(e.name));
            else if (e.isTable() && e.definitionPage() != kCatalogDefinitionPage)
                checkMapsInFile(pager, db.table(e.name).definition(), "table " + e.name);
        }
    } catch (const Error& e) {
        throw Error("The database \"" + path + "\" is damaged and cannot be changed: " + e.what());
    }
}

}  // namespace tolvane::jet::write
