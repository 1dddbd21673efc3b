// For every index of every fixture table (system tables included), a walk
// of the tree yields the rows a scan finds, each once, in key order; where
// the key encoding is settled the stored key equals the row's encoded key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "jet/read/Database.h"
#include "jet/read/IndexKey.h"
#include "support/TestPaths.h"

namespace tolvane::jet {
namespace {

// Collects every .mdb file in the fixture directory. The list is sorted because directory_iterator
// has no fixed order, which keeps failures in a stable order.
std::vector<std::filesystem::path> fixtureFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(test::jetFixture("")))
        if (e.path().extension() == ".mdb") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Returns true when none of the index's columns holds a non-null value in the row. Columns are
// matched by column number, not by position. An index with no columns gives true.
bool allKeyColumnsNull(const Table& t, const IndexData& d, const std::vector<Value>& row) {
    for (const IndexColumn& ic : d.columns)
        for (std::size_t i = 0; i < t.columns().size(); ++i)
            if (t.columns()[i].number == ic.columnNumber && !row[i].isNull()) return false;
    return true;
}

// Totals over every index walked, used to show that the walk found real data.
struct WalkStats {
    int indexes = 0;
    int entries = 0;
    int keysCompared = 0;
};

// Builds the expected rows from a full scan: each location maps to its encoded key, or nullopt
// where encodeIndexKey gives none. Rows an ignore-nulls index leaves out are skipped. Each walked
// entry must then hit a row still in the map and removes it, so with equal sizes every row appears
// exactly once.
void checkIndex(const Table& t, const Index& x, WalkStats& stats) {
    SCOPED_TRACE(t.name() + "." + x.name);
    const IndexData& d = t.definition().dataOf(x);
    std::map<RowLocation, std::optional<Bytes>> rows;  // the key each row should have, where it has an encoding
    RowCursor c = t.cursor();
    while (c.next()) {
        if (d.ignoresNulls() && allKeyColumnsNull(t, d, c.values())) continue;
        rows.emplace(c.location(), encodeIndexKey(t.definition(), d, c.decoder()));
    }

    const std::vector<IndexEntry> entries = t.walkIndex(x.name).rest();
    ++stats.indexes;
    stats.entries += int(entries.size());
    // The per-entry checks below rely on the counts being equal, so this is an ASSERT.
    ASSERT_EQ(entries.size(), rows.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const IndexEntry& e = entries[i];
        auto row = rows.find(e.location());
        ASSERT_NE(row, rows.end()) << "entry " << i << " points at " << e.location().toString() << ", not a live row";
        if (i > 0) {
            const IndexEntry& p = entries[i - 1];
            // Keys ascend as byte strings; equal keys are ordered by row pointer.
            EXPECT_TRUE(std::pair(p.key.bytes(), p.row) < std::pair(e.key.bytes(), e.row))
                << "entry " << i << " is out of order";
        }
        // Only rows with an encoding are compared byte for byte. The rest are checked for presence
        // and order alone.
        if (const std::optional<Bytes>& key = row->second) {
            EXPECT_EQ(*key, e.key) << "entry " << i;
            ++stats.keysCompared;
        }
        rows.erase(row);  // each row once
    }
}

TEST(JetIndexWalk, EveryIndexYieldsTheScannedRowsInKeyOrder) {
    TOLVANE_NEED_JET_FIXTURE("");
    WalkStats stats;
    for (const auto& file : fixtureFiles()) {
        SCOPED_TRACE(file.filename().string());
        const Database db = Database::open(file.string());
        // Every catalog entry that is a table is walked, system tables included.
        for (const CatalogEntry& e : db.catalog()) {
            if (!e.isTable()) continue;
            const Table t = db.table(e.name);
            for (const Index& x : t.indexes()) checkIndex(t, x, stats);
        }
    }
    // Guard against a walk that silently finds nothing.
    EXPECT_GT(stats.indexes, 60);
    // Lower bounds only; the figures show that many entries were walked and that most carried a
    // comparable key.
    EXPECT_GT(stats.entries, 6000);
    EXPECT_GT(stats.keysCompared, 6000);
}

TEST(JetIndexWalk, TwoLevelTreesAreWalkedThroughTheirNodePages) {
    TOLVANE_NEED_JET_FIXTURE("");
    struct Case {
        const char* file;
        const char* table;
        const char* index;
        int first, last;  // Long Integer keys at the ends
    };
    for (const Case& k : {Case{"compIndexTestV2000.mdb", "Table1", "CD_AGENTE", 0, 0},
                          Case{"jackcess-hash-3000.mdb", "Hash", "PrimaryKey", 1, 3000},
                          Case{"jackcess-hash-3000.mdb", "Hash", "ID", 1, 3000}}) {
        SCOPED_TRACE(k.index);
        const Database db = Database::open(test::jetFixture(k.file).string());
        const Table t = db.table(k.table);
        // In these cases the root is an index node page rather than a single leaf, so the walk has
        // to descend a level.
        const uint8_t* root = db.pager().page(t.definition().dataOf(*t.definition().index(k.index)).rootPage);
        EXPECT_EQ(root[0], page_type::kIndexNode);
        const std::vector<IndexEntry> entries = t.walkIndex(k.index).rest();
        ASSERT_EQ(entries.size(), t.rowCount());
        std::vector<int32_t> ids;
        for (const IndexEntry& e : entries) {
            const Value id = t.readRow(e.location())[0];
            if (!id.isNull()) ids.push_back(id.asInt32());  // nulls sort last when descending
        }
        // first == last marks the descending CD_AGENTE case, where only the reverse order is
        // checked. The ascending cases must run from 1 to 3000 and start with the key for 1.
        if (k.first != k.last) {
            EXPECT_EQ(ids.front(), k.first);
            EXPECT_EQ(ids.back(), k.last);
            EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
            EXPECT_EQ(entries.front().key, longIntegerKey(1));
        } else {
            EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));  // a descending index
        }
    }
}

TEST(JetIndexWalk, AMissingIndexIsAnErrorNamingIt) {
    TOLVANE_NEED_JET_FIXTURE("jackcess-hash-3000.mdb");
    const Database db = Database::open(test::jetFixture("jackcess-hash-3000.mdb").string());
    try {
        // SerialHash is a column of Hash but no index of that name exists, so the walk fails on
        // the index name.
        db.table("Hash").walkIndex("SerialHash");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("no index SerialHash"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tolvane::jet
