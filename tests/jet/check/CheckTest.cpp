// The consistency check on files made by Access and by another library, on
// files our writer made, and on damaged copies, each of which must be
// reported with the problem it holds.
#include <gtest/gtest.h>

#include <functional>

#include "../write/RegistrationFiles.h"
#include "jet/read/Database.h"
#include "jet/read/UsageMap.h"
#include "jet/check/Checker.h"
#include "jet/check/IndexTreeWalk.h"
#include "support/TestPaths.h"

namespace tolvane::jet {
namespace {

using check::ProblemKind;
using testing::checkLines;

// Each line gets its own indented line, so an empty list joins to "" (what a clean check is
// compared against) and a failing one prints as a readable block under the message.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n  " + l;
    return s;
}

TEST(CheckFixtures, FilesOfAccessAndOfAnotherLibraryPass) {
    for (const char* f : {"access-empty-2000.mdb", "compIndexTestV2000.mdb", "fixedTextTestV2000.mdb",
                          "jackcess-empty-hash.mdb", "jackcess-hash-3000.mdb", "jet-engine-empty.mdb",
                          "overflowTestV2000.mdb", "test2V2000.mdb", "testIndexPropertiesV2000.mdb",
                          "testUnicodeCompV2003.mdb"}) {
        const auto path = test::jetFixture(f);
        // GTEST_SKIP returns from the whole test, so the first missing fixture skips every file
        // after it as well.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "fixtures not found at " << path;
        EXPECT_EQ(joined(checkLines(path.string())), "") << f;
    }
}

// The one fixture with true faults, left by Access: a system table whose
// stored row count is behind, and two stray definition pages marked used.
TEST(CheckFixtures, TheFaultsAccessLeftInOneFileAreReported) {
    const auto path = test::jetFixture("testV2000.mdb");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "fixtures not found at " << path;
    // The vector comparison demands exactly these three lines in this order, so any extra problem
    // or a change in reporting order fails.
    EXPECT_EQ(checkLines(path.string()),
              (std::vector<std::string>{
                  "table MSysACEs: its definition says 61 rows, a scan finds 64",
                  "the global usage map: marks page 322 in use, but nothing refers to it (page type 2)",
                  "the global usage map: marks page 707 in use, but nothing refers to it (page type 2)",
              }));
}

// The file is checked after each stage (empty template, 3,000 appends, six deletes, ten more
// appends), so a problem shows up at the step that caused it.
TEST(CheckOurFiles, TemplateAppendsAndDeletesPass) {
    test::TempDir dir;
    const std::string path = testing::newRegistrationFile(dir / "reg.mdb");
    EXPECT_EQ(joined(checkLines(path)), "");
    testing::appendRows(path, 3000);
    EXPECT_EQ(joined(checkLines(path)), "");
    {
        auto db = DatabaseWriter::open(path);
        auto& t = db->table("Hash");
        // The deleted rows sit at both ends and in the middle of the ID range, found through their
        // SerialHash text.
        for (long id : {1L, 2L, 1500L, 1501L, 2999L, 3000L}) t.deleteRow(*t.rows().findFirst("SerialHash", Value::text(testing::digestLike(id))));
        // The writer is closed inside the block, so each check below reads the file only after the
        // writer is done with it.
        db->close();
    }
    EXPECT_EQ(joined(checkLines(path)), "");
    testing::appendRows(path, 10);
    EXPECT_EQ(joined(checkLines(path)), "");
}

// Where things lie in a 3,000-row registration file of ours.
struct Layout {
    // The first page of Hash's table definition; cases write row counts, AutoNumber values and
    // index fields at offsets from it.
    uint32_t tdef = 0;
    std::vector<uint32_t> dataPages;
    UsageMapRow ownedMap;
    IndexData primaryKey, idIndex;
    // Within a tree shape, levels.back() is taken as the leaf level and levels[0] as an
    // intermediate level, which is why the damage test asserts at least two levels.
    check::IndexTreeShape primaryTree, idTree;
};

Layout layoutOf(const std::string& path) {
    const Database db = Database::open(path);
    const Table t = db.table("Hash");
    Layout l;
    l.tdef = t.definition().firstPage();
    l.dataPages = t.dataPages();
    l.ownedMap = UsageMap::locate(db.pager(), t.definition().ownedPagesMap);
    l.primaryKey = t.definition().dataOf(*t.definition().index("PrimaryKey"));
    l.idIndex = t.definition().dataOf(*t.definition().index("ID"));
    l.primaryTree = check::describeIndexTree(db.pager(), l.tdef, l.primaryKey);
    l.idTree = check::describeIndexTree(db.pager(), l.tdef, l.idIndex);
    return l;
}

// The product is formed in size_t before the offset is added; the page must lie within the string.
uint8_t* at(std::string& file, uint32_t page, std::size_t offset = 0) {
    return reinterpret_cast<uint8_t*>(file.data() + std::size_t(page) * kPageSize + offset);
}

// End offsets (after the entries' start) of the entries of an index page.
std::vector<std::size_t> entryEnds(const uint8_t* page) {
    std::vector<std::size_t> ends;
    for (std::size_t bit = 0; bit < index_page::kEntryBitmapLength * 8; ++bit)
        if (page[index_page::kEntryBitmap + bit / 8] & (1u << (bit % 8))) ends.push_back(bit);
    return ends;
}

// Each case damages a fresh copy of the good bytes and passes if any reported problem has the
// expected kind and place; other problems may be reported alongside it.
TEST(CheckDamagedFiles, EachFaultIsReportedAsWhatItIs) {
    test::TempDir dir;
    const std::string good = testing::newRegistrationFile(dir / "good.mdb");
    testing::appendRows(good, 3000);
    const std::string original = test::readFile(good);
    const Layout l = layoutOf(good);
    // The usage-map case clears a bit in an inline bitmap, and the intermediate-page cases need a
    // tree of two or more levels.
    ASSERT_EQ(l.ownedMap.type, usage_map::kInline);
    ASSERT_GE(l.primaryTree.levels.size(), 2u);

    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        ProblemKind kind;
        std::string where;
    };
    // The fourth data page of Hash, shared by the row, page-type and usage-map cases.
    const uint32_t page = l.dataPages[3];
    const std::vector<Case> cases = {
        {"stored row count one too high", [&](std::string& f) { putLe32(at(f, l.tdef, tdef::kRowCount), 3001); },
         ProblemKind::RowCount, "table Hash"},
        {"AutoNumber below the largest ID", [&](std::string& f) { putLe32(at(f, l.tdef, tdef::kAutoNumber), 2000); },
         ProblemKind::AutoNumber, "table Hash"},
        {"an index entry naming a deleted row",
         [&](std::string& f) { at(f, page, data_page::kRowTable + 2 * 5)[1] |= 0x80; },
         ProblemKind::IndexDeadRow, "table Hash, index PrimaryKey"},
        {"a row missing from an index",
         [&](std::string& f) {
             const uint32_t leaf = l.primaryTree.levels.back().back().page;
             // Clearing the final end bit on the last leaf leaves its last entry unmarked, so that
             // row is no longer in PrimaryKey.
             const std::size_t last = entryEnds(at(f, leaf)).back();
             at(f, leaf, index_page::kEntryBitmap)[last / 8] &= uint8_t(~(1u << (last % 8)));
         },
         ProblemKind::RowNotIndexed, "table Hash, index PrimaryKey"},
        {"index entries out of order",
         [&](std::string& f) {
             uint8_t* leaf = at(f, l.idTree.levels.back().front().page);
             const std::vector<std::size_t> ends = entryEnds(leaf);
             // The second entry spans from the first end to the second, and the third is asserted
             // to be the same length, so swap_ranges exchanges the two whole entries.
             uint8_t* second = leaf + index_page::kEntries + ends[0];
             const std::size_t length = ends[1] - ends[0];
             ASSERT_EQ(ends[2] - ends[1], length);
             std::swap_ranges(second, second + length, second + length);
         },
         ProblemKind::IndexOrder, "table Hash, index ID"},
        {"a row whose ID is not its index key",
         [&](std::string& f) {
             uint8_t* p = at(f, page);
             // Masking row-table entry 7 leaves only its start offset within the page.
             const uint16_t start = le16(p + data_page::kRowTable + 2 * 7) & data_page::kOffsetMask;
             // Lowering the stored ID by one leaves the row's index entry under the old key.
             putLe32(p + start + 2, le32(p + start + 2) - 1);  // the ID, first in the fixed area
         },
         ProblemKind::IndexWrongKey, "table Hash, index ID"},
        {"a data page of the wrong type", [&](std::string& f) { *at(f, page) = page_type::kIndexLeaf; },
         ProblemKind::PageType, "table Hash"},
        {"a data page left out of the table's usage map",
         [&](std::string& f) {
             uint8_t* map = at(f, l.ownedMap.page, l.ownedMap.offset);
             // The byte after the map's type holds the first page the bitmap covers, so the bit is
             // the page's distance from it.
             const uint32_t bit = page - le32(map + 1);
             map[usage_map::kInlineBitmap + bit / 8] &= uint8_t(~(1u << (bit % 8)));
         },
         ProblemKind::UsageMap, "table Hash"},
        {"a page in use marked free in the global usage map",
         [&](std::string& f) {
             uint8_t* p = at(f, kGlobalUsageMapPage);
             // The global map is found through row-table entry 0 of its page, and its bit is
             // indexed by the page number itself.
             uint8_t* map = p + (le16(p + data_page::kRowTable) & data_page::kOffsetMask);
             map[usage_map::kInlineBitmap + page / 8] |= uint8_t(1u << (page % 8));
         },
         ProblemKind::UsageMap, "the global usage map"},
        {"two indexes sharing a root page",
         [&](std::string& f) {
             // Both indexes now root at PrimaryKey's root page, so the problem is placed at that
             // page rather than at a table.
             putLe32(at(f, l.tdef, l.idIndex.rootPageOffset()), l.primaryKey.rootPage);
         },
         ProblemKind::PageOwners, "page " + std::to_string(l.primaryKey.rootPage)},
        {"a file cut short", [&](std::string& f) { f.resize(std::size_t(l.dataPages[50]) * kPageSize); },
         ProblemKind::PageOwners, "table Hash"},
        {"a file ending in a partial page", [&](std::string& f) { f += std::string(100, '\0'); },
         ProblemKind::Unreadable, "the file"},
        // Other readers follow a leaf's tail field as they follow an
        // intermediate page's, and every level's links.
        {"a leaf naming a tail page",
         [&](std::string& f) { putLe32(at(f, l.primaryTree.levels.back()[1].page, index_page::kTailPage), 5898240); },
         ProblemKind::Unreadable, "table Hash, index PrimaryKey"},
        {"an intermediate page linking past the end",
         [&](std::string& f) { putLe32(at(f, l.primaryTree.levels[0][0].page, index_page::kPrevPage), 100000); },
         ProblemKind::Unreadable, "table Hash, index PrimaryKey"},
        {"an intermediate page linking to a leaf",
         [&](std::string& f) {
             putLe32(at(f, l.idTree.levels[0][0].page, index_page::kNextPage), l.idTree.levels.back()[0].page);
         },
         ProblemKind::IndexStructure, "table Hash, index ID"},
        {"an intermediate entry naming a row past the end",
         [&](std::string& f) {
             // The first entry: a Long Integer key of 5 bytes, then the row's page.
             uint8_t* page = at(f, l.primaryTree.levels[0][0].page, index_page::kEntries + 5);
             // The three bytes are read most significant first: 0x5A × 256 + 0x62 gives 23138.
             page[0] = 0x00, page[1] = 0x5A, page[2] = 0x62;  // page 23138
         },
         ProblemKind::Unreadable, "table Hash, index PrimaryKey"},
        {"an index on a column the table lacks",
         [&](std::string& f) { putLe16(at(f, l.tdef, l.idIndex.definitionOffset + 4), 77); },
         ProblemKind::Unreadable, "table Hash"},
    };
    const std::string copy = (dir / "damaged.mdb").string();
    // Every case writes over the same copy path, starting again from the undamaged bytes.
    for (const Case& c : cases) {
        std::string bytes = original;
        c.damage(bytes);
        test::writeFile(copy, bytes);
        std::vector<std::string> lines;
        bool found = false;
        for (const check::Problem& p : check::checkDatabase(copy).problems) {
            lines.push_back(p.line());
            // The kind and place must match on the same problem; a match on kind alone elsewhere
            // does not count.
            found = found || (p.kind == c.kind && p.where == c.where);
        }
        EXPECT_TRUE(found) << c.name << ":" << joined(lines);
    }
}

TEST(CheckDamagedFiles, AFileThatIsNoDatabaseCannotBeChecked) {
    test::TempDir dir;
    // Three pages of 'x' bytes carry no database header, so checkDatabase throws Error instead of
    // returning problems.
    test::writeFile(dir / "none.mdb", std::string(3 * kPageSize, 'x'));
    EXPECT_THROW(check::checkDatabase((dir / "none.mdb").string()), Error);
}

}  // namespace
}  // namespace tolvane::jet
