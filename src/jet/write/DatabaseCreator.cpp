/*
 * Builds a new database entirely in memory as a vector of page-sized buffers, then joins them into
 * one file image. build() fills fixed page numbers in turn: catalog rows and their two index
 * leaves, permission rows, empty query and relationship tables, access-object rows, long values,
 * usage-map pages, the global map, and last the header page. Each row pointer that addRow()
 * returns is used for that row's index entries, so rows are placed before the leaf listing them is
 * encoded. With a user table, build() also adds its catalog row, its permission rows, its
 * definition, its maps and one empty leaf per index.
 */
#include "jet/write/DatabaseCreator.h"

#include <cstring>

#include "jet/Error.h"
#include "jet/format/DefinitionChain.h"
#include "jet/format/IndexKey.h"
#include "jet/format/Text.h"
#include "jet/write/DataPageEdit.h"
#include "jet/write/HeaderPage.h"
#include "jet/write/IndexTree.h"
#include "jet/format/StoredRowEncoder.h"
#include "jet/write/SystemObjects.h"

#include <algorithm>
#include <set>

namespace tolvane::jet::write {

namespace {

// Page numbers of the layout (Access's for pages 0-23).
enum : std::uint32_t {
    kGlobalMapPage = 1,
    kCatalogDefinitionPage = 2, kAcesTdef = 3, kQueriesTdef = 4, kRelationshipsTdef = 5,
    kSystemMapsPage = 6,
    kCatalogDataPage = 14,
    kAccessObjectsTdef = 15, kAccessObjectsMapsPage = 16, kAccessObjectsFirstData = 17, kAccessObjectsIndex = 20,
    kAcesDataPage = 21,
    kFirstLongValuePage = 22,
    // A user table: its definition, its usage maps, a root page per index.
    kUserTdef = 24, kUserMapsPage = 25, kUserFirstIndexRoot = 26,
};

// Every access-object value is padded with zeros to exactly this many bytes before its row is
// encoded.
constexpr std::uint32_t kAccessObjectsColumnLength = 3992;
constexpr std::uint32_t kFullAccess = 0xFFEFF;         // mask Access gives a new table per container SID

// Which pages each map row of the layout lists, in row order.
const std::vector<std::vector<std::uint32_t>>& systemMapRows() {
    // Each inner list becomes one map row through mapPage(), in this order, so a row pointer (page
    // 6, k) in a system definition means the k-th list here; an empty list gives a row with no
    // page bit set.
    static const std::vector<std::vector<std::uint32_t>> rows = {
        {14}, {14},                               // MSysObjects owned, free
        {}, {}, {}, {}, {}, {}, {}, {},           // Database, Connect, RmtInfoLong, Lv (owned, free)
        {23}, {23},                               // LvProp
        {}, {},                                   // LvModule
        {22}, {22},                               // LvExtra
        {7}, {8},                                 // MSysObjects indexes
        {21}, {21}, {9},                          // MSysACEs owned, free, index
        {}, {}, {}, {}, {10},                     // MSysQueries owned, free, Expression, index
        {}, {}, {11}, {12}, {13},                 // MSysRelationships owned, free, indexes
    };
    return rows;
}

// The first five bytes stay zero and the 64 bytes after them are a bitmap of pages 0-511. For
// example, page 14 sets bit 14 % 8 = 6 of byte 5 + 14 / 8 = 6, so row[6] gets 0x40.
Bytes inlineMapRow(const std::vector<std::uint32_t>& pages) {
    Bytes row(69, 0);
    for (std::uint32_t p : pages) row[5 + p / 8] |= static_cast<std::uint8_t>(1u << (p % 8));
    return row;
}

// A data page owned by page 0 that holds one map row per list. Each row's number is its position
// in `rows`, which is what the makeRowPointer(page, k) references to it rely on.
Bytes mapPage(const std::vector<std::vector<std::uint32_t>>& rows) {
    Bytes page(kPageSize);
    initDataPage(page.data(), 0);
    for (const auto& r : rows) {
        const Bytes row = inlineMapRow(r);
        addRow(page.data(), row.data(), row.size());
    }
    return page;
}

// Builds the 12-byte long-value header stored in the row. An inline value has its bytes appended
// after the header. An on-page value keeps its body's length plus a pointer to the body's page and
// row. The two forms set different flag bits in the length word.
Bytes longValueHeader(const LongValue& v, const std::vector<std::vector<Bytes>>& lvalPages) {
    Bytes h(12, 0);
    if (v.kind == LongValue::Kind::Inline) {
        // An inline value may be at most 64 bytes, so the column value is at most 12 + 64 bytes.
        if (v.data.size() > 64) throw Error("Inline long value too long");
        putLe32(h.data(), static_cast<std::uint32_t>(v.data.size()) | 0x80000000u);
        appendBytes(h, v.data);
    } else {
        // The on-page body is looked up by the value's page relative to page 22 and by its row.
        // at() throws when that page or row is not in `lvalPages`.
        const Bytes& body = lvalPages.at(v.page - kFirstLongValuePage).at(v.row);
        putLe32(h.data(), static_cast<std::uint32_t>(body.size()) | 0x40000000u);
        putLe32(h.data() + 4, makeRowPointer(v.page, v.row));
    }
    return h;
}

// One index entry before encoding: the encoded key and the row pointer of the row it indexes.
struct Entry {
    Bytes key;
    std::uint32_t row;
};

// Sorts by key, with ties broken by row pointer, and encodes all entries as a single leaf page.
// `entries` is taken by value because the keys are moved into the node.
Bytes leafPage(std::vector<Entry> entries, std::uint32_t tdefPage) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return compareEntries(a.key, a.row, b.key, b.row) < 0; });
    IndexNode n;
    n.leaf = true;
    for (auto& e : entries) n.entries.push_back(IndexEntry{std::move(e.key), e.row, 0});
    Bytes page(kPageSize, 0);
    encodeIndexPage(n, tdefPage, page.data());
    return page;
}

// The count stored as an index's unique entries. For example, keys A, A and B give 2.
std::uint32_t distinctKeys(const std::vector<Entry>& entries) {
    std::set<Bytes> keys;
    for (const auto& e : entries) keys.insert(e.key);
    return static_cast<std::uint32_t>(keys.size());
}

// Encodes the definition and stores the first piece that splitDefinition() returns for the single
// page offered to it.
void placeDefinition(std::vector<Bytes>& pages, const TableDefinition& layout, std::uint32_t page) {
    const Bytes def = layout.encode();
    auto laid = splitDefinition(def, {page});
    pages[page] = std::move(laid[0]);
}

// The file has 24 pages, or 26 plus one root page per index of the user table. For example, a
// table with 2 indexes gives 28 pages.
Bytes build(const NewTable* user) {
    const std::uint32_t pageCount =
        user ? kUserFirstIndexRoot + static_cast<std::uint32_t>(user->definition.indexData.size()) : kUserTdef;
    std::vector<Bytes> pages(pageCount, Bytes(kPageSize, 0));

    std::vector<CatalogRow> catalog = catalogRows();
    std::vector<AccessControlRow> aces = accessControlRows();
    std::vector<std::vector<Bytes>> lval = longValuePages();
    if (user) {
        // The new table gets the same owner bytes as the MSysDb catalog row, or none if no row has
        // that name.
        Bytes owner;
        for (const auto& r : catalog)
            if (r.name == "MSysDb") owner = r.owner;
        LongValue properties;
        // The property blob becomes the next row of the second long-value page (page 23, which the
        // LvProp map row lists). The catalog row refers to it by that page and row.
        if (!user->properties.empty()) {
            lval[1].push_back(user->properties);
            properties = LongValue::onPage(kFirstLongValuePage + 1, static_cast<std::uint32_t>(lval[1].size() - 1));
        }
        // The table's catalog id is its definition page, 24, and both of its dates are `created`.
        catalog.emplace_back(kUserTdef, catalog::kTablesContainerId, user->name, 1, user->created, user->created, "", 0,
                             properties, LongValue{});
        catalog.back().owner = owner;
        std::vector<AccessControlRow> granted;
        // Each grant of kFullAccess on the tables container is copied for the new table, keeping
        // its SID. The copies are collected first, so appending does not disturb the loop over
        // `aces`.
        for (const auto& a : aces)
            if (a.objectId == catalog::kTablesContainerId && a.accessMask == kFullAccess) granted.emplace_back(kUserTdef, a.sid, kFullAccess, false);
        aces.insert(aces.end(), granted.begin(), granted.end());
    }

    // MSysObjects rows and their two indexes.
    TableDefinition catalogDef = catalogTable();
    Bytes& catalogPage = pages[kCatalogDataPage];
    initDataPage(catalogPage.data(), kCatalogDefinitionPage);
    std::vector<Entry> byParentName, byId;
    for (const auto& r : catalog) {
        RowValues v(catalogDef.maxColumns);
        v[0] = encodeLong(static_cast<std::int32_t>(r.id));
        v[1] = encodeLong(static_cast<std::int32_t>(r.parentId));
        v[2] = encodeUcs2(r.name);
        v[3] = encodeShort(r.type);
        v[4] = encodeDouble(r.dateCreate);
        v[5] = encodeDouble(r.dateUpdate);
        v[6] = r.owner;
        v[7] = encodeLong(static_cast<std::int32_t>(r.flags));
        if (r.lvProp.kind != LongValue::Kind::Null) v[14] = longValueHeader(r.lvProp, lval);
        if (r.lvExtra.kind != LongValue::Kind::Null) v[16] = longValueHeader(r.lvExtra, lval);
        const Bytes row = encodeRow(catalogDef, v);
        // Every catalog row has to fit the one catalog data page; there is no second page to spill
        // onto.
        if (!rowFits(catalogPage.data(), row.size())) throw Error("The system catalog does not fit its page");
        const std::uint32_t at = makeRowPointer(kCatalogDataPage, static_cast<std::uint32_t>(addRow(catalogPage.data(), row.data(), row.size())));
        // The first index key is the parent id's key followed by the name's text key, so the leaf
        // sorts rows by parent first and then by name.
        Bytes key = longIntegerKey(static_cast<std::int32_t>(r.parentId));
        appendBytes(key, textKey(r.name));
        byParentName.push_back({key, at});
        byId.push_back({longIntegerKey(static_cast<std::int32_t>(r.id)), at});
    }
    // Row count and unique-entry counts are written into the definition only after all rows are
    // placed, and they are encoded with it by placeDefinition().
    catalogDef.rowCount = static_cast<std::uint32_t>(catalog.size());
    catalogDef.indexData[0].uniqueEntries = distinctKeys(byParentName);
    catalogDef.indexData[1].uniqueEntries = distinctKeys(byId);
    // The root pages come from the template definitions, so each leaf goes where its index expects
    // it.
    pages[catalogDef.indexData[0].rootPage] = leafPage(byParentName, kCatalogDefinitionPage);
    pages[catalogDef.indexData[1].rootPage] = leafPage(byId, kCatalogDefinitionPage);
    placeDefinition(pages, catalogDef, kCatalogDefinitionPage);

    // MSysACEs.
    TableDefinition aceDef = accessControlTable();
    Bytes& acePage = pages[kAcesDataPage];
    initDataPage(acePage.data(), kAcesTdef);
    std::vector<Entry> byObject;
    for (const auto& a : aces) {
        RowValues v(aceDef.maxColumns);
        v[0] = encodeLong(static_cast<std::int32_t>(a.objectId));
        v[1] = a.sid;
        v[2] = encodeLong(static_cast<std::int32_t>(a.accessMask));
        // The inheritable flag is stored as a single byte, 1 or 0.
        v[3] = Bytes{static_cast<std::uint8_t>(a.inheritable ? 1 : 0)};
        const Bytes row = encodeRow(aceDef, v);
        if (!rowFits(acePage.data(), row.size())) throw Error("The permission table does not fit its page");
        const std::uint32_t at = makeRowPointer(kAcesDataPage, static_cast<std::uint32_t>(addRow(acePage.data(), row.data(), row.size())));
        byObject.push_back({longIntegerKey(static_cast<std::int32_t>(a.objectId)), at});
    }
    aceDef.rowCount = static_cast<std::uint32_t>(aces.size());
    aceDef.indexData[0].uniqueEntries = distinctKeys(byObject);
    pages[aceDef.indexData[0].rootPage] = leafPage(byObject, kAcesTdef);
    placeDefinition(pages, aceDef, kAcesTdef);

    // MSysQueries and MSysRelationships: empty, each index an empty leaf.
    for (auto [layout, tdef] : {std::pair{queriesTable(), kQueriesTdef}, std::pair{relationshipsTable(), kRelationshipsTdef}}) {
        for (const auto& ri : layout.indexData) pages[ri.rootPage] = leafPage({}, tdef);
        placeDefinition(pages, layout, tdef);
    }

    // MSysAccessObjects: one row per page.
    TableDefinition aoDef = accessObjectsTable();
    std::vector<Entry> byAoId;
    std::vector<std::uint32_t> aoPages;
    std::uint32_t aoPage = kAccessObjectsFirstData;
    // Each row gets a freshly initialised page starting at page 17. The page numbers are collected
    // for the owned-pages map row.
    for (const auto& r : accessObjectRows()) {
        Bytes& page = pages[aoPage];
        initDataPage(page.data(), kAccessObjectsTdef);
        RowValues v(aoDef.maxColumns);
        Bytes data = r.data;
        data.resize(kAccessObjectsColumnLength, 0);
        v[0] = data;
        v[1] = encodeLong(r.id);
        const Bytes row = encodeRow(aoDef, v);
        const std::uint32_t at = makeRowPointer(aoPage, static_cast<std::uint32_t>(addRow(page.data(), row.data(), row.size())));
        byAoId.push_back({longIntegerKey(r.id), at});
        aoPages.push_back(aoPage++);
    }
    aoDef.rowCount = static_cast<std::uint32_t>(byAoId.size());
    // The index's row counter is set here to the table's row count, together with the unique-entry
    // count.
    aoDef.indexData[0].rowsCounter = aoDef.rowCount;
    aoDef.indexData[0].uniqueEntries = distinctKeys(byAoId);
    pages[kAccessObjectsIndex] = leafPage(byAoId, kAccessObjectsTdef);
    placeDefinition(pages, aoDef, kAccessObjectsTdef);
    // Map rows in order: the owned data pages, an empty free-space row, then the index page 20.
    pages[kAccessObjectsMapsPage] = mapPage({aoPages, {}, {kAccessObjectsIndex}});

    // Long values.
    for (std::size_t i = 0; i < lval.size(); ++i) {
        Bytes& page = pages[kFirstLongValuePage + i];
        initDataPage(page.data(), data_page::kLongValueOwner);
        for (const auto& body : lval[i]) {
            if (!rowFits(page.data(), body.size())) throw Error("Long values do not fit their page");
            addRow(page.data(), body.data(), body.size());
        }
    }
    pages[kSystemMapsPage] = mapPage(systemMapRows());

    if (user) {
        // The table's pages are this layout's: its maps, then a root per index.
        TableDefinition def = user->definition;
        // Any page fields in the given definition are replaced. Map row 0 is the owned pages and
        // row 1 the free space, both empty; row 2 + i holds index i's root page.
        def.ownedPagesMap = makeRowPointer(kUserMapsPage, 0);
        def.freeSpaceMap = makeRowPointer(kUserMapsPage, 1);
        std::vector<std::vector<std::uint32_t>> maps = {{}, {}};
        for (std::size_t i = 0; i < def.indexData.size(); ++i) {
            const std::uint32_t root = kUserFirstIndexRoot + static_cast<std::uint32_t>(i);
            def.indexData[i].usageMap = makeRowPointer(kUserMapsPage, static_cast<std::uint32_t>(2 + i));
            def.indexData[i].rootPage = root;
            maps.push_back({root});
            pages[root] = leafPage({}, kUserTdef);
        }
        // The variable-column count is recomputed from the columns rather than taken from
        // `definition`.
        def.varColumns = static_cast<std::uint16_t>(def.variableColumnCount());
        placeDefinition(pages, def, kUserTdef);
        pages[kUserMapsPage] = mapPage(maps);
    }

    // Global map: pages of the file in use, the rest of its 512 pages free;
    // the second map row of page 1 is empty.
    std::vector<std::uint32_t> freePages;
    // The bitmap lists pages from the end of the file up to 511. For a 24-page file, pages 24
    // through 511 are set.
    for (std::uint32_t p = pageCount; p < 512; ++p) freePages.push_back(p);
    Bytes& p1 = pages[kGlobalMapPage];
    initDataPage(p1.data(), 1);
    const Bytes global = inlineMapRow(freePages), second = inlineMapRow({});
    addRow(p1.data(), global.data(), global.size());
    addRow(p1.data(), second.data(), second.size());

    // Fixed creation date and fixed bytes, so the output depends only on the `table` argument.
    HeaderFields header;
    header.creationDate = kCreationDate;
    std::memcpy(header.unknown6A, kHeaderUnknown6A, 4);
    pages[0] = buildHeaderPage(header);

    Bytes file;
    // Pages are joined in page-number order, so byte offset p * kPageSize holds page p.
    file.reserve(pageCount * kPageSize);
    for (const auto& p : pages) appendBytes(file, p);
    return file;
}

}  // namespace

// The blob starts with the four magic bytes. Next comes a chunk whose 32-bit length counts its own
// 6-byte head and lists the three property names, each as a 16-bit byte length plus UCS-2. Those
// names take 18 + 32 + 38 = 88 bytes, so that chunk's length is 94.
Bytes textColumnProperties(const std::string& column, bool required, bool allowZeroLength, bool compressed) {
    const std::vector<std::string> names = {"Required", "AllowZeroLength", "UnicodeCompression"};
    Bytes list;
    for (const auto& n : names) {
        const Bytes u = encodeUcs2(n);
        appendLe16(list, static_cast<std::uint32_t>(u.size()));
        appendBytes(list, u);
    }
    Bytes blob{'M', 'R', '2', 0};
    appendLe32(blob, static_cast<std::uint32_t>(6 + list.size()));
    appendLe16(blob, 0x0080);
    appendBytes(blob, list);
    const Bytes columnName = encodeUcs2(column);
    Bytes records;
    // Each record is 9 bytes: a 16-bit size, a flag byte, a type byte, a 16-bit index into the
    // name list (0 Required, 1 AllowZeroLength, 2 UnicodeCompression), a 16-bit value length of 1,
    // and the value byte.
    const std::uint8_t values[3] = {required, allowZeroLength, compressed};
    for (std::uint32_t i = 0; i < 3; ++i) {
        appendLe16(records, 9);
        appendU8(records, 1);     // set through the table design (DDL)
        appendU8(records, uint8_t(ColumnType::Boolean));
        appendLe16(records, i);
        appendLe16(records, 1);
        appendU8(records, values[i]);
    }
    // The column chunk's length covers its 6-byte head, the inner 4-byte length and 2-byte name
    // length, the name, and the 27 record bytes. For a column named "Name" that is 6 + 6 + 8 + 27
    // = 47, and the inner length is 6 + 8 = 14.
    appendLe32(blob, static_cast<std::uint32_t>(6 + 6 + columnName.size() + records.size()));
    appendLe16(blob, 0x0001);
    appendLe32(blob, static_cast<std::uint32_t>(6 + columnName.size()));
    appendLe16(blob, static_cast<std::uint32_t>(columnName.size()));
    appendBytes(blob, columnName);
    appendBytes(blob, records);
    return blob;
}

// Both overloads share build(); a null table means only the system tables and 24 pages.
Bytes newAccessDatabase() { return build(nullptr); }
Bytes newAccessDatabase(const NewTable& table) { return build(&table); }

}  // namespace tolvane::jet::write
