// The writer's index trees: leaves that split, a root that gets a new level
// below it (twice), intermediate pages that split, the right-edge append
// path (full leaves), and deletes that empty a leaf and take the general
// path. Each file is judged by the consistency check (order, bounds, links,
// levels, every row in every index with its key, usage maps) and read back
// by our reader; mdbtools counts the rows where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "RegistrationFiles.h"
#include "jet/read/Database.h"
#include "jet/check/IndexTreeWalk.h"

namespace tolvane::jet {
namespace {

using testing::checkLines;

struct Trees {
    std::vector<uint32_t> roots;
    std::vector<check::IndexTreeShape> shapes;  // PrimaryKey, ID
    std::vector<int> ids;                       // ID in scan order
};

Trees readTrees(const std::string& path) {
    const Database db = Database::open(path);
    const Table t = db.table("Hash");
    Trees trees;
    for (const char* name : {"PrimaryKey", "ID"}) {
        const IndexData& data = t.definition().dataOf(*t.definition().index(name));
        trees.roots.push_back(data.rootPage);
        trees.shapes.push_back(check::describeIndexTree(db.pager(), t.definition().firstPage(), data));
    }
    for (RowCursor c = t.cursor(); c.next();) trees.ids.push_back(c.value(0).asInt32());
    // Our reader's walk agrees with the rows.
    for (const char* name : {"PrimaryKey", "ID"}) {
        std::size_t entries = 0;
        for (IndexWalk w = t.walkIndex(name); w.next();) ++entries;
        EXPECT_EQ(entries, trees.ids.size()) << name;
    }
    return trees;
}

void expectMdbCount(const std::string& path, std::size_t rows) {
#ifdef _WIN32
    return;  // mdbtools reads these files on Linux (tests/jet/windows checks files written here)
#endif
    if (std::system("command -v mdb-count > /dev/null 2>&1") != 0) return;
    const test::RunResult r = test::runCommand("mdb-count " + test::shellQuote(path) + " Hash");
    EXPECT_EQ(r.out, std::to_string(rows) + "\n");
}

// Entries of every leaf but the last: the right-edge path leaves leaves full.
std::size_t fewestEntriesBeforeTheLast(const check::IndexTreeShape& shape) {
    std::size_t fewest = SIZE_MAX;
    const auto& leaves = shape.levels.back();
    for (std::size_t i = 0; i + 1 < leaves.size(); ++i) fewest = std::min(fewest, leaves[i].entries);
    return fewest;
}

TEST(IndexTree, GrowsLevelsAtTheRootAndKeepsAppendedLeavesFull) {
    test::TempDir dir;
    const std::string path = testing::newRegistrationFile(dir / "reg.mdb");
    const Trees empty = readTrees(path);
    ASSERT_EQ(empty.shapes[0].levels.size(), 1u);  // an empty root leaf
    EXPECT_EQ(empty.shapes[0].leafEntries, 0u);

    struct Stage {
        long rows;                // in the file after the stage
        std::size_t levels;
    };
    long inFile = 0;
    for (const Stage& s : {Stage{400, 1}, Stage{1500, 2}, Stage{150000, 2}, Stage{420000, 3}}) {
        testing::appendRows(path, s.rows - inFile);
        inFile = s.rows;
        SCOPED_TRACE(std::to_string(s.rows) + " rows");
        EXPECT_EQ(checkLines(path), std::vector<std::string>{});
        const Trees t = readTrees(path);
        ASSERT_EQ(t.ids.size(), std::size_t(s.rows));
        EXPECT_EQ(t.roots, empty.roots);  // the root never moves
        for (const check::IndexTreeShape& shape : t.shapes) {
            EXPECT_EQ(shape.levels.size(), s.levels);
            EXPECT_EQ(shape.leafEntries, std::size_t(s.rows));
            if (s.levels > 1) {
                // About 600 IDs fit a leaf (fewer where a carry shortens the
                // shared prefix); a split in halves would leave some 300.
                EXPECT_GE(fewestEntriesBeforeTheLast(shape), 500u);
            }
        }
        if (s.levels == 3) {
            // Intermediate pages below the root split too, as rows kept coming.
            EXPECT_GE(t.shapes[0].levels[1].size(), 3u);
        }
    }
    expectMdbCount(path, std::size_t(inFile));
}

TEST(IndexTree, DeletesEmptyLeavesAndLaterAppendsTakeTheGeneralPathFirst) {
    test::TempDir dir;
    const std::string path = testing::newRegistrationFile(dir / "reg.mdb");
    const long n = 6000;
    testing::appendRows(path, n);
    const Trees before = readTrees(path);

    // The first rows, the last rows (the right edge) and a run in the middle
    // longer than a leaf holds.
    std::set<long> gone = {1, 2, 3, n - 2, n - 1, n};
    for (long id = 2000; id < 3300; ++id) gone.insert(id);
    // Leaves hold IDs in order: those whose IDs all go must leave the tree.
    std::vector<uint32_t> emptied;
    long firstId = 1;
    for (const check::IndexPageInfo& leaf : before.shapes[1].levels.back()) {
        const long lastId = firstId + long(leaf.entries) - 1;
        if (firstId >= 2000 && lastId < 3300) emptied.push_back(leaf.page);
        firstId = lastId + 1;
    }
    ASSERT_FALSE(emptied.empty());
    std::vector<RowLocation> where;  // by ID - 1, as our reader finds the rows
    {
        const Database db = Database::open(path);
        const Table table = db.table("Hash");
        for (RowCursor c = table.cursor(); c.next();) where.push_back(c.location());
        ASSERT_EQ(where.size(), std::size_t(n));
        for (long id = 1; id <= n; ++id) ASSERT_EQ(before.ids[std::size_t(id - 1)], id);  // rows lie in ID order
    }
    {
        auto db = DatabaseWriter::open(path);
        auto& t = db->table("Hash");
        for (long id : gone) t.deleteRow(where[std::size_t(id - 1)]);
        // Appending right after deletes, in the same session.
        for (long id = n + 1; id <= n + 700; ++id) t.insertRow({{"SerialHash", testing::digestLike(id)}});
        db->close();
    }
    EXPECT_EQ(checkLines(path), std::vector<std::string>{});
    const Trees after = readTrees(path);
    const std::vector<uint32_t> treePages = after.shapes[1].pages();
    for (uint32_t page : emptied) {
        EXPECT_FALSE(std::binary_search(treePages.begin(), treePages.end(), page)) << "emptied leaf " << page;
    }
    std::set<int> want;
    for (long id = 1; id <= n + 700; ++id)
        if (!gone.count(id)) want.insert(int(id));
    EXPECT_EQ(std::set<int>(after.ids.begin(), after.ids.end()), want);

    // A new session knows no right edge yet: the first append searches.
    testing::appendRows(path, 2000);
    EXPECT_EQ(checkLines(path), std::vector<std::string>{});
    const Trees last = readTrees(path);
    EXPECT_EQ(last.ids.size(), want.size() + 2000);
    EXPECT_EQ(last.ids.back(), int(n + 2700));
    expectMdbCount(path, last.ids.size());
}

}  // namespace
}  // namespace tolvane::jet
