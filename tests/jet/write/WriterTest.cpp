// Inserting, finding and deleting rows, and executing statements, checked
// through our own reader (rows and both index walks).
#include "platform/Error.h"
#include "jet/read/Database.h"
#include "jet/read/UsageMap.h"
#include "jet/write/DatabaseCreator.h"
#include "regfile/template/RegistrationSchema.h"
#include "jet/write/DatabaseWriter.h"
#include "jet/write/Statement.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace tolvane;
using namespace tolvane::jet;

namespace {

std::string newRegistrationFile(const test::TempDir& dir, const std::string& name = "reg.mdb") {
    const auto bytes = tolvane::regfile::newRegistrationDatabase();
    const auto path = (dir / name).string();
    test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

std::string digestLike(long n) {
    std::string s = std::to_string(n) + "-";
    s.resize(128, 'a');
    return s;
}

struct Contents {
    std::vector<std::pair<int, std::string>> rows;  // ID, SerialHash in scan order
    std::vector<std::vector<int>> indexIds;         // per index, the IDs in walk order
};

// Reads the file with the reader and checks what every index must satisfy:
// one entry per row, ascending, each pointing at the row with that ID.
Contents readBack(const std::string& path) {
    Contents c;
    auto db = Database::open(path);
    auto t = db.table("Hash");
    std::map<RowLocation, int> idAt;
    for (auto cur = t.cursor(); cur.next();) {
        const auto v = cur.values();
        c.rows.emplace_back(v[0].asInt32(), v[1].isNull() ? "<null>" : v[1].asText());
        idAt[cur.location()] = v[0].asInt32();
    }
    EXPECT_EQ(t.rowCount(), c.rows.size());
    for (const char* index : {"PrimaryKey", "ID"}) {
        std::vector<int> ids;
        for (auto walk = t.walkIndex(index); walk.next();) {
            const auto it = idAt.find(walk.entry().location());
            EXPECT_NE(it, idAt.end()) << index << " points at " << walk.entry().location().toString();
            if (it != idAt.end()) ids.push_back(it->second);
        }
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << index;
        EXPECT_EQ(ids.size(), c.rows.size()) << index;
        c.indexIds.push_back(ids);
    }
    return c;
}

}  // namespace

TEST(Insert, NumbersRowsAndKeepsEveryValue) {
    test::TempDir dir;
    const auto path = newRegistrationFile(dir);
    {
        auto db = DatabaseWriter::open(path);
        auto& t = db->table("hash");
        t.insertRow({{"SerialHash", digestLike(1)}});
        t.insertRow({{"SerialHash", digestLike(1)}});  // the same digest twice: two rows
        t.insertRow({{"SerialHash", ""}});             // zero length is allowed
        t.insertRow({});                               // NULL too
        t.insertRow({{"SerialHash", "Käse ünd Ωmega"}});  // not compressible: stored as UCS-2
        EXPECT_EQ(t.rowCount(), 5u);
        db->close();
    }
    const Contents c = readBack(path);
    const std::vector<std::pair<int, std::string>> want = {
        {1, digestLike(1)}, {2, digestLike(1)}, {3, ""}, {4, "<null>"}, {5, "Käse ünd Ωmega"}};
    EXPECT_EQ(c.rows, want);
    // AutoNumber goes on from the last value handed out, also after reopening.
    auto db = DatabaseWriter::open(path);
    auto& t = db->table("Hash");
    t.insertRow({{"SerialHash", "x"}});
    db->close();
    EXPECT_EQ(readBack(path).rows.back().first, 6);
}

TEST(Insert, RefusesBadValuesAndChangesNothing) {
    test::TempDir dir;
    const auto path = newRegistrationFile(dir);
    auto db = DatabaseWriter::open(path);
    auto& t = db->table("Hash");
    EXPECT_THROW(t.insertRow({{"NoSuchColumn", "x"}}), Error);
    EXPECT_THROW(t.insertRow({{"ID", "7"}}), Error);                      // filled by the database
    EXPECT_THROW(t.insertRow({{"SerialHash", std::string(256, 'a')}}), Error);  // longer than 255
    EXPECT_THROW(db->table("Other"), Error);
    EXPECT_EQ(t.rowCount(), 0u);
    t.insertRow({{"SerialHash", "ok"}});
    db->close();
    EXPECT_EQ(readBack(path).rows, (std::vector<std::pair<int, std::string>>{{1, "ok"}}));
}

// Enough rows for leaf splits, a root that becomes an intermediate page and
// a third level, and usage maps that outgrow their inline form.
TEST(Insert, GrowsTheIndexTreesAndMaps) {
    test::TempDir dir;
    const auto path = newRegistrationFile(dir);
    const long n = 400000;
    {
        auto db = DatabaseWriter::open(path);
        auto& t = db->table("Hash");
        for (long i = 1; i <= n; ++i) t.insertRow({{"SerialHash", digestLike(i)}});
        db->close();
    }
    const Contents c = readBack(path);
    ASSERT_EQ(c.rows.size(), static_cast<std::size_t>(n));
    for (long i = 0; i < n; i += 9973) EXPECT_EQ(c.rows[static_cast<std::size_t>(i)], std::make_pair(int(i + 1), digestLike(i + 1)));
    for (const auto& ids : c.indexIds) {
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(ids.front(), 1);
        EXPECT_EQ(ids.back(), n);
    }
}

// Enough rows that the first pages have left the cache for the disk while
// the connection is still open: they read back, and change, as written.
TEST(Insert, EarlyRowsAreFoundAndDeletedBeforeTheClose) {
    test::TempDir dir;
    const auto path = newRegistrationFile(dir);
    const long n = 120000;
    {
        auto db = DatabaseWriter::open(path);
        auto& t = db->table("Hash");
        for (long i = 1; i <= n; ++i) t.insertRow({{"SerialHash", digestLike(i)}});
        for (long i : {1L, 2L, 777L}) {
            const auto at = t.rows().findFirst("SerialHash", Value::text(digestLike(i)));
            ASSERT_TRUE(at.has_value()) << i;
            t.deleteRow(*at);
        }
        EXPECT_FALSE(t.rows().findFirst("SerialHash", Value::text(digestLike(777))).has_value());
        db->close();
    }
    const Contents c = readBack(path);
    ASSERT_EQ(c.rows.size(), static_cast<std::size_t>(n - 3));
    EXPECT_EQ(c.rows.front(), std::make_pair(3, digestLike(3)));
    EXPECT_EQ(c.rows.back(), std::make_pair(int(n), digestLike(n)));
}

TEST(Delete, RemovesRowsAtTheEndsAndInTheMiddle) {
    test::TempDir dir;
    const auto path = newRegistrationFile(dir);
    const int n = 5000;  // several leaves per index
    {
        auto db = DatabaseWriter::open(path);
        auto& t = db->table("Hash");
        for (int i = 1; i <= n; ++i) t.insertRow({{"SerialHash", digestLike(i)}});
        db->close();
    }
    std::set<int> gone = {1, 2, n, n - 1};
    for (int i = 2000; i < 2700; ++i) gone.insert(i);  // a whole leaf's worth
    {
        auto db = DatabaseWriter::open(path);
        auto& t = db->table("Hash");
        for (int id : gone) {
            const auto at = t.rows().findFirst("SerialHash", Value::text(digestLike(id)));
            ASSERT_TRUE(at) << id;
            t.deleteRow(*at);
        }
        EXPECT_FALSE(t.rows().findFirst("SerialHash", Value::text(digestLike(1))));
        EXPECT_THROW(t.deleteRow({0, 0}), Error);
        db->close();
    }
    const Contents c = readBack(path);
    ASSERT_EQ(c.rows.size(), n - gone.size());
    for (const auto& [id, text] : c.rows) {
        EXPECT_FALSE(gone.count(id)) << id;
        EXPECT_EQ(text, digestLike(id));
    }
    // Rows go on being added after deletes.
    auto db = DatabaseWriter::open(path);
    db->table("Hash").insertRow({{"SerialHash", "after"}});
    db->close();
    EXPECT_EQ(readBack(path).rows.back(), std::make_pair(n + 1, std::string("after")));
}

TEST(Delete, EmptyingTheTableLeavesEmptyRoots) {
    test::TempDir dir;
    const auto path = newRegistrationFile(dir);
    auto db = DatabaseWriter::open(path);
    auto& t = db->table("Hash");
    for (int i = 1; i <= 1500; ++i) t.insertRow({{"SerialHash", digestLike(i)}});
    std::vector<RowLocation> all;
    for (RowCursor c = t.rows().cursor(); c.next();) all.push_back(c.location());
    for (auto at : all) t.deleteRow(at);
    EXPECT_EQ(t.rowCount(), 0u);
    db->close();
    EXPECT_TRUE(readBack(path).rows.empty());
}

TEST(Statement, ExecutesInsertsAndRefusesEverythingElse) {
    test::TempDir dir;
    const auto path = newRegistrationFile(dir);
    auto db = DatabaseWriter::open(path);
    const std::string digest(128, 'f');
    executeStatement(*db, "Insert into Hash(SerialHash) values ('" + digest + "');");
    executeStatement(*db, "  INSERT INTO [Hash] ( [SerialHash] ) VALUES ( 'it''s' ) ");
    executeStatement(*db, "insert into HASH(serialhash) values ('')");  // names in any case
    for (const std::string bad : {
             "SELECT * FROM Hash",
             "DELETE FROM Hash",
             "UPDATE Hash SET SerialHash = 'x'",
             "Insert into Hash(SerialHash) values ('a'); DROP TABLE Hash",
             "Insert into Hash(SerialHash) values ('a', 'b')",
             "Insert into Hash(SerialHash) values (42)",
             "Insert into Hash(SerialHash) values ('unterminated)",
             "Insert into Nope(SerialHash) values ('a')",
             "Insert into Hash(Nope) values ('a')",
             "Insert Hash(SerialHash) values ('a')",
         })
        EXPECT_THROW(executeStatement(*db, bad), Error) << bad;
    db->close();
    const Contents c = readBack(path);
    EXPECT_EQ(c.rows, (std::vector<std::pair<int, std::string>>{{1, digest}, {2, "it's"}, {3, ""}}));
}

// A page in the table's owned-pages map that is not one of its data pages
// (here the catalog's): the reader passes over it and reads the table's own
// rows; the check calls the file damaged (a page with two owners), so the
// writer, which changes only files the check calls sound, refuses it before
// a byte changes.
TEST(Find, AForeignPageInTheOwnedMapIsPassedOverByTheReaderAndRefusedByTheWriter) {
    const test::TempDir dir;
    const std::string path = newRegistrationFile(dir);
    {
        auto db = DatabaseWriter::open(path);
        auto& t = db->table("Hash");
        for (long i = 1; i <= 20; ++i) t.insertRow({{"SerialHash", digestLike(i)}});
        db->close();
    }
    std::uint32_t mapPage = 0, catalogPage = 0;
    std::size_t mapAt = 0;
    {
        const Database db = Database::open(path);
        const Table t = db.table("Hash");
        const UsageMapRow map = UsageMap::locate(db.pager(), t.definition().ownedPagesMap);
        ASSERT_EQ(map.type, 0) << "an inline map";
        mapPage = map.page;
        mapAt = map.offset;
        catalogPage = db.catalogTable().dataPages().front();
        ASSERT_GE(catalogPage, le32(db.pager().page(mapPage) + mapAt + 1)) << "the catalog's page lies in the map's window";
    }
    {
        std::string bytes = test::readFile(path);
        const std::size_t row = std::size_t(mapPage) * kPageSize + mapAt;
        const std::uint32_t start = le32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + row + 1);
        bytes[row + 5 + (catalogPage - start) / 8] |= char(1 << ((catalogPage - start) % 8));
        test::writeFile(path, bytes);
    }
    EXPECT_EQ(readBack(path).rows.size(), 20u);  // the reader passes over the catalog's page
    const std::string before = test::readFile(path);
    EXPECT_THROW(DatabaseWriter::open(path), Error);
    EXPECT_EQ(test::readFile(path), before);
}
