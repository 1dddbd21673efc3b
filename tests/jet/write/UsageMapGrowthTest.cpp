// Usage maps as the writer grows a file: the table's and the indexes' maps
// turn from inline into reference maps when their pages outgrow one window
// of 512, and the global map (page 1) grows inline from start 0 until page
// 1 is full, at 32,032 pages, and then becomes a reference map with a
// bitmap page for every range up to the end of the file. Each file is
// judged by the consistency check (every page in use marked so, every map
// equal to its owner's pages) and read back; mdbtools counts the rows where
// it is installed (it reads tables through their owned maps alone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "RegistrationFiles.h"
#include "jet/read/Database.h"
#include "jet/read/UsageMap.h"
#include "jet/check/PageClaims.h"

namespace tolvane::jet {
namespace {

using testing::checkLines;

struct Maps {
    uint32_t pages = 0;
    uint64_t rows = 0;
    check::MapContents owned, freeSpace, global;
    std::vector<check::MapContents> indexes;
    std::size_t globalRowLength = 0;
};

Maps readMaps(const std::string& path) {
    const Database db = Database::open(path);
    const Table t = db.table("Hash");
    Pager& pager = db.pager();
    Maps m;
    m.pages = pager.pageCount();
    m.rows = t.countRows();
    m.owned = check::readMap(pager, t.definition().ownedPagesMap);
    m.freeSpace = check::readMap(pager, t.definition().freeSpaceMap);
    for (const IndexData& x : t.definition().indexData) m.indexes.push_back(check::readMap(pager, x.usageMap));
    m.global = check::readMap(pager, makeRowPointer(kGlobalUsageMapPage, 0));
    m.globalRowLength = UsageMap::locate(pager, makeRowPointer(kGlobalUsageMapPage, 0)).length;
    return m;
}

void expectMdbCount(const std::string& path, uint64_t rows) {
#ifdef _WIN32
    return;  // mdbtools reads these files on Linux (tests/jet/windows checks files written here)
#endif
    if (std::system("command -v mdb-count > /dev/null 2>&1") != 0) return;
    EXPECT_EQ(test::runCommand("mdb-count " + test::shellQuote(path) + " Hash").out, std::to_string(rows) + "\n");
}

// Whether the map describes every page of a file of `pages` pages.
bool coversFile(const check::MapContents& map, uint32_t pages) {
    uint64_t next = 0;
    for (const auto& [first, last] : map.covered) {
        if (first > next) return false;
        next = std::max<uint64_t>(next, last);
    }
    return next >= pages;
}

TEST(UsageMapGrowth, TableAndIndexMapsBecomeReferenceMapsPast512Pages) {
    test::TempDir dir;
    const std::string path = testing::newRegistrationFile(dir / "reg.mdb");
    testing::appendRows(path, 3000);  // about 110 data pages: one window
    Maps m = readMaps(path);
    EXPECT_FALSE(m.owned.isReference);
    for (const auto& x : m.indexes) EXPECT_FALSE(x.isReference);
    EXPECT_EQ(checkLines(path), std::vector<std::string>{});

    testing::appendRows(path, 17000);  // some 720 data pages
    m = readMaps(path);
    ASSERT_GT(m.pages, 600u);
    EXPECT_TRUE(m.owned.isReference);
    EXPECT_EQ(m.owned.bitmapPages.size(), 1u);
    for (const auto& x : m.indexes) EXPECT_TRUE(x.isReference);
    EXPECT_FALSE(m.freeSpace.isReference);  // it names only the page that takes new rows
    EXPECT_EQ(m.freeSpace.pages.size(), 1u);
    EXPECT_FALSE(m.global.isReference);
    EXPECT_EQ(checkLines(path), std::vector<std::string>{});
    EXPECT_EQ(m.rows, 20000u);
    expectMdbCount(path, m.rows);
}

// Rows of 255 characters stored as UCS-2 (510 bytes): 7 to a page, so the
// file passes 32,032 pages with about 225,000 rows.
std::string wideText(long n) {
    std::string out = std::to_string(n) + "-";
    for (std::size_t chars = out.size(); chars < 255; ++chars) out += "\xce\xa9";  // U+03A9: not one byte, so not compressed
    return out;
}

void appendWide(const std::string& path, long count) {
    auto db = DatabaseWriter::open(path);
    auto& t = db->table("Hash");
    const long first = long(t.definition().autoNumber) + 1;
    for (long i = first; i < first + count; ++i) t.insertRow({{"SerialHash", wideText(i)}});
    db->close();
}

// Appends wide rows, a writer session at a time, until the file has at
// least `pages` pages; returns its maps.
Maps growTo(const std::string& path, uint32_t pages) {
    Maps m = readMaps(path);
    while (m.pages < pages) {
        const double pagesPerRow = m.rows ? double(m.pages) / double(m.rows) : 0.15;
        appendWide(path, std::max(1L, long(double(pages - m.pages) / pagesPerRow * 0.9)));
        m = readMaps(path);
    }
    return m;
}

TEST(UsageMapGrowth, GlobalMapGrowsInlineThenBecomesAReferenceMapAt32032Pages) {
    test::TempDir dir;
    const std::string path = testing::newRegistrationFile(dir / "reg.mdb");
    Maps m = growTo(path, 1000);
    EXPECT_FALSE(m.global.isReference);
    EXPECT_EQ(m.globalRowLength, 5 + 4 * ((m.pages + 31) / 32));  // 4 bytes per 32 pages
    EXPECT_EQ(checkLines(path), std::vector<std::string>{});

    // Just below the bound: still inline at start 0, covering the whole file.
    m = growTo(path, 31900);
    ASSERT_LT(m.pages, 32032u);
    EXPECT_FALSE(m.global.isReference);
    EXPECT_EQ(m.global.covered.front().first, 0u);
    EXPECT_TRUE(coversFile(m.global, m.pages));
    EXPECT_EQ(checkLines(path), std::vector<std::string>{});

    // Past it: a reference map whose bitmap pages cover every page.
    m = growTo(path, 32100);
    EXPECT_TRUE(m.global.isReference);
    EXPECT_EQ(m.globalRowLength, 69u);
    EXPECT_EQ(m.global.bitmapPages.size(), std::size_t(m.pages / usage_map::kPagesPerBitmapPage + 1));
    EXPECT_TRUE(coversFile(m.global, m.pages));
    EXPECT_EQ(checkLines(path), std::vector<std::string>{});

    // It goes on growing over later sessions, across the end of the first range.
    m = growTo(path, usage_map::kPagesPerBitmapPage + 300);
    EXPECT_EQ(m.global.bitmapPages.size(), 2u);
    EXPECT_TRUE(coversFile(m.global, m.pages));
    EXPECT_EQ(checkLines(path), std::vector<std::string>{});
    expectMdbCount(path, m.rows);
}

}  // namespace
}  // namespace tolvane::jet
