// New databases: the system part as Access lays it out, the Hash table as
// the registration file needs it, and the template embedded by the build.
#include "jet/read/Database.h"
#include "jet/write/DatabaseCreator.h"
#include "regfile/template/RegistrationSchema.h"
#include "jet/format/DefinitionChain.h"
#include "jet/format/TableDefinition.h"
#include "regfile/template/RegTemplate.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::jet::write;
using namespace tolvane::jet;

namespace {

// Loads a fixture into memory as bytes.
Bytes fixture(const std::string& name) {
    const std::string s = test::readFile(test::jetFixture(name));
    return Bytes(s.begin(), s.end());
}

// Page n is the bytes from n*kPageSize up to (n+1)*kPageSize. There is no bounds check, so n must
// be below the file's page count.
Bytes page(const Bytes& file, std::size_t n) {
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(n * kPageSize),
                 file.begin() + static_cast<std::ptrdiff_t>((n + 1) * kPageSize));
}

// The little-endian 32-bit value at offset 8 of a definition page is the definition's length. The
// page is cut to that length, so the bytes after it are not compared.
Bytes definitionOf(const Bytes& file, std::size_t n) {
    Bytes p = page(file, n);
    p.resize(le32(&p[8]));
    return p;
}

}  // namespace

// Every page equals the one Access wrote, except the index definitions of
// three system tables, where Access leaves stray bytes in unused fields.
TEST(CreateDatabase, MatchesTheDatabaseAccessCreates) {
    TOLVANE_NEED_JET_FIXTURE("access-empty-2000.mdb");
    const Bytes ours = newAccessDatabase();
    const Bytes access = fixture("access-empty-2000.mdb");
    // Equal sizes are checked first, so page() stays inside `ours` for every page index the loop
    // takes from `access`.
    ASSERT_EQ(ours.size(), access.size());
    for (std::size_t n = 0; n < access.size() / kPageSize; ++n) {
        // Pages 3 to 5 hold the three system-table definitions, which are compared separately
        // below.
        if (n >= 3 && n <= 5) continue;
        EXPECT_EQ(page(ours, n), page(access, n)) << "page " << n;
    }
    for (std::size_t n = 3; n <= 5; ++n) {
        // Parsing keeps every stored byte; ours has the defaults in the
        // fields where Access leaves stray bytes.
        TableDefinition a = TableDefinition::parse(definitionOf(access, n), 0);
        // Each index-data entry gets zeros or a fresh IndexData's defaults in the fields with
        // stray bytes. Access's parsed definition then encodes to the same bytes as ours.
        for (auto& ri : a.indexData) {
            const IndexData defaults;
            ri.unknown42 = ri.unusedSlotFlag = 0;
            ri.slotFlags.reset();
            ri.tail = defaults.tail;
            ri.counterWord2 = defaults.counterWord2;
        }
        Bytes o = definitionOf(ours, n);
        o[2] = o[3] = 0;  // free space is the page's, not the definition's
        EXPECT_EQ(a.encode(), o) << "page " << n;
    }
}

TEST(CreateDatabase, RegistrationDatabaseHoldsAnEmptyHashTable) {
    const Bytes file = regfile::newRegistrationDatabase();
    // The file is built twice to check that generation is deterministic.
    EXPECT_EQ(file, regfile::newRegistrationDatabase()) << "the bytes must not vary";
    test::TempDir dir;
    test::writeFile(dir / "r.mdb", std::string(file.begin(), file.end()));
    auto db = jet::Database::open((dir / "r.mdb").string());
    EXPECT_EQ(db.userTables(), std::vector<std::string>{"Hash"});
    const auto hash = db.table("Hash");
    EXPECT_EQ(hash.rowCount(), 0u);
    EXPECT_EQ(hash.countRows(), 0u);

    // Page 24 of the registration file holds the Hash table's definition.
    const TableDefinition t = TableDefinition::parse(definitionOf(file, 24), 0);
    ASSERT_EQ(t.columns.size(), 2u);
    EXPECT_EQ(t.columns[0].name, "ID");
    EXPECT_EQ(t.columns[0].columnType(), ColumnType::LongInteger);
    EXPECT_EQ(t.columns[0].flags, column_flag::kFixed | column_flag::kUpdatable | column_flag::kAutoNumber);
    EXPECT_EQ(t.columns[1].name, "SerialHash");
    EXPECT_EQ(t.columns[1].columnType(), ColumnType::Text);
    EXPECT_EQ(t.columns[1].length, 510);
    EXPECT_EQ(t.columns[1].extraFlags, column_flag::kExtraCompressed);
    EXPECT_EQ(t.columns[1].sortOrder, 0x409u);
    ASSERT_EQ(t.indexes.size(), 2u);
    EXPECT_EQ(t.indexes[0].name, "PrimaryKey");
    EXPECT_EQ(t.indexes[0].indexType, 1);
    EXPECT_EQ(t.indexes[1].name, "ID");
    EXPECT_EQ(t.indexData[0].flags, index_flag::kJet4 | index_flag::kUnique | index_flag::kRequired);
    EXPECT_EQ(t.indexData[1].flags, index_flag::kJet4);
    // No row has been inserted, so no AutoNumber value has been handed out.
    EXPECT_EQ(t.autoNumber, 0u);
}

TEST(CreateDatabase, TemplateIsTheRegistrationDatabase) {
    const auto embedded = regfile::registrationTemplateBytes();
    const Bytes regenerated = regfile::newRegistrationDatabase();
    // The four-iterator std::equal also fails when the two lengths differ.
    EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), regenerated.begin(), regenerated.end()));

    test::TempDir dir;
    const auto path = (dir / "new file.mdb").string();
    // Existing content at the path must be replaced entirely, not written over in part.
    test::writeFile(path, "something that was there before");
    regfile::writeRegistrationTemplate(path);
    EXPECT_EQ(test::readFile(path), std::string(regenerated.begin(), regenerated.end()));
    // A missing parent folder must raise Error rather than be created.
    EXPECT_THROW(regfile::writeRegistrationTemplate((dir / "no such folder" / "x.mdb").string()), Error);
}

TEST(TableDefinition, EncodingRoundTripsAccessDefinitions) {
    TOLVANE_NEED_JET_FIXTURE("");
    // Table definitions of one and of two pages, from files Access made.
    for (const auto& [file, tdef] : {std::pair{"test2V2000.mdb", 15u}, std::pair{"testV2000.mdb", 2u}}) {
        const Bytes db = fixture(file);
        Bytes def = page(db, tdef);
        // Follows the definition chain. Offset 4 of each page holds the next page number, and 0
        // ends the chain. Continuation pages add their bytes from offset 8 on, which skips their
        // header.
        for (std::uint32_t next = le32(&def[4]); next; next = le32(&db[next * kPageSize + 4]))
            def.insert(def.end(), db.begin() + next * kPageSize + 8, db.begin() + (next + 1) * kPageSize);
        // Offset 8 of the first page holds the definition's total length, so the slack of the last
        // page is dropped.
        def.resize(le32(&def[8]));
        TableDefinition t = TableDefinition::parse(def, 0);
        const Bytes again = t.encode();
        ASSERT_EQ(again.size(), def.size()) << file;
        EXPECT_EQ(TableDefinition::parse(again, 0).columns.size(), t.columns.size());
        // All page numbers are 9 because only the number of pages is checked. Splitting the
        // re-encoded bytes must give as many pages as the original definition used.
        const auto pages = splitDefinition(again, std::vector<std::uint32_t>(definitionPageCount(again.size()), 9));
        EXPECT_EQ(pages.size(), definitionPageCount(def.size()));
    }
}
