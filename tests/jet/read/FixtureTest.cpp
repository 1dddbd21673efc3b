// Every fixture database opens, and its tables, row counts, columns, indexes
// and a sample of values are what the fixtures' README lists (figures that
// independent readers agree on).
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "jet/format/DefinitionChain.h"
#include "jet/read/Database.h"
#include "support/TestPaths.h"

namespace tolvane::jet {
namespace {

using test::jetFixture;

// One expected column: its name, its type and its stored length, compared with the reader's column
// at the same position.
struct ColumnExpect {
    const char* name;
    ColumnType type;
    uint16_t length;
};
// One expected index: its name, its key columns in the form columnList builds, its three flags,
// and the dataNumber the index itself carries.
struct IndexExpect {
    const char* name;
    const char* columns;  // "a,b DESC"
    bool primary, unique, ignoreNulls;
    uint32_t dataNumber;
};
// One table to check. rows must equal both row counts, and columnCount is exact. columns covers
// only the leading columns, and an empty list checks none of them. indexes must match in count and
// by name.
struct TableExpect {
    const char* file;
    const char* table;
    uint32_t rows;
    std::size_t columnCount;
    std::vector<ColumnExpect> columns;  // the first ones, in column-number order
    std::vector<IndexExpect> indexes;   // all of them, any order
};

using T = ColumnType;
// An empty column list, as for the _temp tables, skips the per-column checks and leaves only the
// column count.
const std::vector<TableExpect> kTables = {
    {"compIndexTestV2000.mdb", "Table1", 512, 3,
     {{"CD_AGENTE", T::LongInteger, 4}, {"RS_AGENTE", T::Text, 110}, {"DC_AGENTE", T::Text, 110}},
     {{"CD_AGENTE", "CD_AGENTE DESC", false, false, false, 0}}},
    {"overflowTestV2000.mdb", "Table1", 7, 9, {{"data1", T::Text, 100}, {"data3", T::Text, 100}, {"data4", T::Text, 100}}, {}},
    {"testIndexPropertiesV2000.mdb", "TableIgnoreNulls1", 10, 2, {{"row", T::Text, 100}, {"data", T::Text, 100}},
     {{"DataIndex", "data", false, false, true, 1}, {"PrimaryKey", "row", true, true, false, 0}}},
    {"testIndexPropertiesV2000.mdb", "TableIgnoreNulls1_temp", 0, 2, {},
     {{"DataIndex", "data", false, false, true, 0}, {"PrimaryKey", "row", true, true, false, 1}}},
    {"testIndexPropertiesV2000.mdb", "TableIgnoreNulls2", 11, 3,
     {{"row", T::Text, 100}, {"data1", T::Text, 100}, {"data2", T::LongInteger, 4}},
     {{"DataIndex", "data1,data2", false, false, true, 1}, {"PrimaryKey", "row", true, true, false, 0}}},
    {"testIndexPropertiesV2000.mdb", "TableIgnoreNulls2_temp", 0, 3, {},
     {{"DataIndex", "data1,data2", false, false, true, 0}, {"PrimaryKey", "row", true, true, false, 1}}},
    {"testIndexPropertiesV2000.mdb", "TableUnique1_temp", 10, 2, {},
     {{"DataIndex", "data", false, true, false, 1}, {"PrimaryKey", "row", true, true, false, 0}}},
    {"testIndexPropertiesV2000.mdb", "TableUnique2_temp", 11, 3, {},
     {{"DataIndex", "data1,data2", false, true, false, 1}, {"PrimaryKey", "row", true, true, false, 0}}},
    {"test2V2000.mdb", "MSP_PROJECTS", 1, 74, {{"PROJ_ID", T::LongInteger, 4}, {"PROJ_NAME", T::Text, 510}, {"PROJ_PROP_AUTHOR", T::Memo, 0}},
     {{"I_MSP_PROJECTS", "PROJ_ID", false, true, false, 0}, {"I_PROJ_NAME", "PROJ_NAME", false, true, false, 1}}},
    {"testUnicodeCompV2003.mdb", "Table", 8, 2, {{"ID", T::LongInteger, 4}, {"Unicode", T::Text, 510}},
     {{"PrimaryKey", "ID", true, true, false, 0}, {"Unicode", "Unicode", false, false, false, 1}}},
    {"fixedTextTestV2000.mdb", "users", 2, 10,
     {{"i_user_id", T::LongInteger, 4}, {"c_user_login", T::Text, 64}, {"c_user_pwd", T::Text, 64},
      {"c_user_session", T::Text, 80}, {"c_user_name", T::Text, 400}, {"i_user_flags", T::LongInteger, 4},
      {"i_user_type", T::LongInteger, 4}, {"i_user_merch", T::LongInteger, 4}, {"c_flag_", T::Text, 2},
      {"d_stamp_", T::DateTime, 8}},
     {{"Users2_1_idx", "c_user_login", false, false, false, 0}, {"Users2_3_idx", "c_user_session", false, false, false, 1},
      {"Users2_4_idx", "c_user_name", false, false, false, 2}, {"Users2_8_idx", "c_flag_", false, false, false, 3},
      {"Users2_9_idx", "d_stamp_", false, false, false, 4}, {"Users2CID_0", "i_user_id", true, true, false, 5}}},
    {"testV2000.mdb", "Table1", 2, 9,
     {{"A", T::Text, 100}, {"B", T::Text, 200}, {"C", T::Byte, 1}, {"D", T::Integer, 2}, {"E", T::LongInteger, 4},
      {"F", T::Double, 8}, {"G", T::DateTime, 8}, {"H", T::Currency, 8}, {"I", T::Boolean, 1}},
     {{"B", "B", false, false, false, 1}, {"PrimaryKey", "A", true, true, false, 0}}},
    {"testV2000.mdb", "Table2", 0, 89, {{"column1", T::Text, 100}},
     {{"id", "column1", false, false, false, 0}, {"PrimaryKey", "column1", true, true, false, 1},
      {"column10", "column10", false, false, false, 2}, {"column14", "column14", false, false, false, 3},
      {"column75", "column75", false, false, false, 4}}},
    {"testV2000.mdb", "Table3", 0, 2, {{"a", T::LongInteger, 4}, {"b", T::Text, 100}},
     {{"id", "a", false, false, false, 0}, {"PrimaryKey", "a", true, true, false, 1}}},
    {"testV2000.mdb", "Table4", 0, 2, {{"name", T::Text, 100}, {"data", T::Guid, 16}},
     {{"PrimaryKey", "data", true, true, false, 0}}},
    {"jackcess-empty-hash.mdb", "Hash", 0, 2, {{"ID", T::LongInteger, 4}, {"SerialHash", T::Text, 510}},
     {{"PrimaryKey", "ID", true, true, false, 0}, {"ID", "ID", false, false, false, 1}}},
    {"jackcess-hash-3000.mdb", "Hash", 3000, 2, {{"ID", T::LongInteger, 4}, {"SerialHash", T::Text, 510}},
     {{"PrimaryKey", "ID", true, true, false, 0}, {"ID", "ID", false, false, false, 1}}},
};

// Renders an index's key columns as names joined by commas, with " DESC" after descending ones,
// e.g. "data1,data2". A column number with no matching column gives "?", so a bad number shows up
// as a mismatch instead of a null dereference.
std::string columnList(const Table& t, const IndexData& d) {
    std::string s;
    for (const IndexColumn& ic : d.columns) {
        if (!s.empty()) s += ",";
        const Column* c = t.definition().columnByNumber(ic.columnNumber);
        s += c ? c->name : "?";
        if (!ic.ascending) s += " DESC";
    }
    return s;
}

TEST(JetFixtures, TablesColumnsIndexesAndRowCountsMatchTheReadme) {
    TOLVANE_NEED_JET_FIXTURE("");
    for (const TableExpect& e : kTables) {
        SCOPED_TRACE(std::string(e.file) + " " + e.table);
        const Database db = Database::open(jetFixture(e.file).string());
        const Table t = db.table(e.table);
        // Both the count the table reports and the count countRows gives must agree with the
        // listed figure.
        EXPECT_EQ(t.rowCount(), e.rows);
        EXPECT_EQ(t.countRows(), e.rows);
        // This is an ASSERT because the loop below indexes t.columns() up to e.columns.size(),
        // which stays in range only when the column count is right.
        ASSERT_EQ(t.columns().size(), e.columnCount);
        for (std::size_t i = 0; i < e.columns.size(); ++i) {
            EXPECT_EQ(t.columns()[i].name, e.columns[i].name);
            EXPECT_EQ(t.columns()[i].columnType(), e.columns[i].type) << e.columns[i].name;
            EXPECT_EQ(t.columns()[i].length, e.columns[i].length) << e.columns[i].name;
        }
        // Equal counts, plus each expected name being found, tie the table's indexes to the listed
        // ones in any order.
        ASSERT_EQ(t.indexes().size(), e.indexes.size());
        for (const IndexExpect& want : e.indexes) {
            SCOPED_TRACE(want.name);
            const Index* x = t.definition().index(want.name);
            // This is an ASSERT because x is dereferenced next.
            ASSERT_NE(x, nullptr);
            const IndexData& d = t.definition().dataOf(*x);
            EXPECT_EQ(columnList(t, d), want.columns);
            EXPECT_EQ(x->isPrimaryKey(), want.primary);
            // A primary key counts as unique whatever its index data reports, which is why every
            // PrimaryKey entry lists unique as true.
            EXPECT_EQ(d.isUnique() || x->isPrimaryKey(), want.unique);
            EXPECT_EQ(d.ignoresNulls(), want.ignoreNulls);
            EXPECT_EQ(x->dataNumber, want.dataNumber);
        }
    }
}

// Only the user tables are compared here; the system tables are checked separately in
// CatalogListsSystemTablesApartFromUserTables.
TEST(JetFixtures, UserTablesAreExactlyTheListedOnes) {
    TOLVANE_NEED_JET_FIXTURE("");
    const std::vector<std::pair<const char*, std::vector<std::string>>> files = {
        {"access-empty-2000.mdb", {}},
        {"jet-engine-empty.mdb", {}},
        {"overflowTestV2000.mdb", {"Table1"}},
        {"testV2000.mdb", {"Table1", "Table2", "Table3", "Table4"}},
        {"testIndexPropertiesV2000.mdb",
         {"TableIgnoreNulls1", "TableIgnoreNulls1_temp", "TableIgnoreNulls2", "TableIgnoreNulls2_temp",
          "TableUnique1_temp", "TableUnique2_temp"}},
        {"jackcess-hash-3000.mdb", {"Hash"}},
    };
    for (const auto& [file, tables] : files) {
        SCOPED_TRACE(file);
        std::vector<std::string> got = Database::open(jetFixture(file).string()).userTables();
        // got is sorted so the comparison does not depend on the order userTables returns. The
        // expected lists are already written in sorted order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, tables);
    }
}

// Finds the row where `keyColumn` equals `key` and returns `column` as text.
std::string valueAt(const Table& t, const std::string& keyColumn, const Value& key, const std::string& column) {
    // Only the first row matching key is used. Each miss becomes a marker string ("<no row>",
    // "<null>" or "<no column>"), so a wrong sample shows as a readable mismatch instead of an
    // exception. The column is found by name and read at the same position in the row.
    const std::optional<RowLocation> at = t.findFirst(keyColumn, key);
    if (!at) return "<no row>";
    const std::vector<Value> row = t.readRow(*at);
    for (std::size_t i = 0; i < t.columns().size(); ++i)
        if (t.columns()[i].name == column) return row[i].isNull() ? "<null>" : row[i].toString();
    return "<no column>";
}

TEST(JetFixtures, SampleValuesOfEveryType) {
    TOLVANE_NEED_JET_FIXTURE("");
    struct Sample {
        const char* file;
        const char* table;
        const char* keyColumn;
        Value key;
        const char* column;
        std::string expected;
    };
    // This is the value of column A in the testV2000.mdb row that most samples read from.
    const Value row0 = Value::text("abcdefg");
    const std::vector<Sample> samples = {
        {"testV2000.mdb", "Table1", "A", row0, "B", "hijklmnop"},           // text, compression off
        {"testV2000.mdb", "Table1", "A", row0, "C", "2"},                   // byte
        {"testV2000.mdb", "Table1", "A", row0, "D", "222"},                 // integer
        {"testV2000.mdb", "Table1", "A", row0, "E", "333333333"},           // long
        {"testV2000.mdb", "Table1", "A", row0, "F", "444.555"},             // double
        {"testV2000.mdb", "Table1", "A", row0, "G", "1974-09-21 00:00:00"},  // date
        {"testV2000.mdb", "Table1", "A", row0, "H", "3.5000"},              // currency
        {"testV2000.mdb", "Table1", "A", row0, "I", "1"},                   // yes/no
        {"testV2000.mdb", "Table1", "A", Value::text("a"), "I", "0"},
        {"testUnicodeCompV2003.mdb", "Table", "ID", Value::int32(2), "Unicode", "ääkkösiä"},  // compressed Latin-1
        {"testUnicodeCompV2003.mdb", "Table", "ID", Value::int32(3), "Unicode", "Мир"},       // plain UTF-16
        {"testUnicodeCompV2003.mdb", "Table", "ID", Value::int32(5), "Unicode", "漢字仮名交じり文"},
        {"testUnicodeCompV2003.mdb", "Table", "ID", Value::int32(6), "Unicode", "3L9\x1D" "52\x02_AB(¥\x05!!V"},
        {"overflowTestV2000.mdb", "Table1", "data1", Value::text("row7col1"), "data7", "row7col7"},  // overflow row
        {"overflowTestV2000.mdb", "Table1", "data1", Value::text("row2col1"), "data3", "row2col3"},
        {"overflowTestV2000.mdb", "Table1", "data1", Value::text("row1col1"), "data3", "<null>"},
        {"fixedTextTestV2000.mdb", "users", "i_user_id", Value::int32(1), "c_flag_", "N"},  // fixed-length text
        {"fixedTextTestV2000.mdb", "users", "i_user_id", Value::int32(2), "d_stamp_", "2009-10-22 03:57:13"},
        {"fixedTextTestV2000.mdb", "users", "i_user_id", Value::int32(1), "c_user_name", "Core User"},
        {"test2V2000.mdb", "MSP_PROJECTS", "PROJ_ID", Value::int32(1), "PROJ_INFO_CAL_NAME", "Standard"},  // inline memo
        {"test2V2000.mdb", "MSP_PROJECTS", "PROJ_ID", Value::int32(1), "PROJ_PROP_CATEGORY", "<null>"},
        {"jackcess-hash-3000.mdb", "Hash", "ID", Value::int32(1), "SerialHash",
         "7cdad432c9240cb65f13ee97fc3b99755acb4b68bd718e18ad25b7d0340ac6865f61837447ce7566455bff0c2244af05eef4626d4f"
         "fadaf987f57df1f5ddf96b"},
    };
    // Each sample opens its own Database, so no sample depends on another's reads.
    for (const Sample& s : samples) {
        SCOPED_TRACE(std::string(s.file) + " " + s.table + "." + s.column);
        const Database db = Database::open(jetFixture(s.file).string());
        EXPECT_EQ(valueAt(db.table(s.table), s.keyColumn, s.key, s.column), s.expected);
    }
}

// A scan that decodes every row into one kept vector (buffers reused across
// rows whose values switch between null, text and binary) reads what a fresh
// read of each row gives, and appendTo() builds the same text as toString().
TEST(JetFixtures, RowsDecodedIntoAKeptVectorMatchFreshReads) {
    TOLVANE_NEED_JET_FIXTURE("");
    for (const TableExpect& e : kTables) {
        SCOPED_TRACE(std::string(e.file) + " " + e.table);
        const Database db = Database::open(jetFixture(e.file).string());
        const Table t = db.table(e.table);
        RowCursor c = t.cursor();
        // One vector is kept for the whole scan. readValues overwrites it row by row, which is the
        // reuse being checked against a fresh readRow.
        std::vector<Value> row;
        std::string line = "kept:";
        uint32_t rows = 0;
        while (c.next()) {
            c.readValues(row);
            const std::vector<Value> fresh = t.readRow(c.location());
            // The ASSERT stops at the first differing row, and the message names its location.
            ASSERT_EQ(row, fresh) << c.location().toString();
            std::string expected = "kept:";
            // This keeps the 5-character "kept:" prefix and drops the previous row's text.
            // appendTo therefore writes into a string that has already held earlier rows.
            line.resize(5);
            for (const Value& v : row) {
                expected += v.toString() + "|";
                v.appendTo(line);
                line += "|";
            }
            ASSERT_EQ(line, expected) << c.location().toString();
            ++rows;
        }
        // The rows the cursor visits must equal the same figure that rowCount and countRows were
        // held to.
        EXPECT_EQ(rows, e.rows);
    }
}

TEST(JetFixtures, LongValuesOnOnePageAndOnAChainOfPages) {
    TOLVANE_NEED_JET_FIXTURE("test2V2000.mdb");
    const Database db = Database::open(jetFixture("test2V2000.mdb").string());
    const Table t = db.table("MSP_PROJECTS");
    RowCursor c = t.cursor();
    ASSERT_TRUE(c.next());
    // The table has exactly one row, and it is kept in a vector of its own for the lookups below.
    const std::vector<Value> row = c.values();
    EXPECT_FALSE(c.next());
    // Looks up a column by name. An unknown name throws Error, which fails the test instead of
    // falling off the end without a reference to return.
    auto at = [&](const char* name) -> const Value& {
        for (std::size_t i = 0; i < t.columns().size(); ++i)
            if (t.columns()[i].name == name) return row[i];
        throw Error(name);
    };
    const std::string author = at("PROJ_PROP_AUTHOR").asText();
    EXPECT_EQ(author.size(), 348u);  // ASCII, so bytes = characters
    // rfind with start 0 can only match at position 0, so this checks that the text starts with
    // the name.
    EXPECT_EQ(author.rfind("Jon Iles", 0), 0u);
    // The binary value must come back whole, all 22970 bytes.
    EXPECT_EQ(at("RESERVED_BINARY_DATA").asBinary().size(), 22970u);
    EXPECT_EQ(at("PROJ_PROP_COMPANY").asText().size(), 1u);
}

TEST(JetFixtures, FindFirstMatchesExactlyAndMissesOtherwise) {
    TOLVANE_NEED_JET_FIXTURE("jackcess-hash-3000.mdb");
    const Database db = Database::open(jetFixture("jackcess-hash-3000.mdb").string());
    const Table t = db.table("Hash");
    // The lookup starts from the row with ID 3000, whose stored digest is then used as the key for
    // the other searches.
    const std::optional<RowLocation> last = t.findFirst("ID", Value::int32(3000));
    ASSERT_TRUE(last);
    const std::string digest = t.readRow(*last)[1].asText();
    // The digest read from that row must lead back to the same row through the SerialHash column.
    EXPECT_EQ(t.findFirst("SerialHash", Value::text(digest)), last);
    std::string upper = digest;
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_FALSE(t.findFirst("SerialHash", Value::text(upper)));                // no case folding
    // The first 127 characters alone must not match, because lookup compares whole values.
    EXPECT_FALSE(t.findFirst("SerialHash", Value::text(digest.substr(0, 127))));  // no partial match
    EXPECT_FALSE(t.findFirst("ID", Value::int32(3001)));
    // An unknown column is an Error rather than an empty result.
    EXPECT_THROW(t.findFirst("NoSuchColumn", Value::int32(1)), Error);
}

TEST(JetFixtures, TheStoredAutoNumberIsTheLastValueHandedOut) {
    TOLVANE_NEED_JET_FIXTURE("");
    EXPECT_EQ(Database::open(jetFixture("testUnicodeCompV2003.mdb").string()).table("Table").definition().autoNumber, 8u);
    EXPECT_EQ(Database::open(jetFixture("testV2000.mdb").string()).table("Table3").definition().autoNumber, 0u);
    const TableDefinition hash = Database::open(jetFixture("jackcess-hash-3000.mdb").string()).table("Hash").definition();
    // For Hash, with 3000 rows and ID 3000 present, the stored counter is 3000.
    EXPECT_EQ(hash.autoNumber, 3000u);
    EXPECT_TRUE(hash.columns[0].isAutoNumber());
    EXPECT_TRUE(hash.columns[1].isCompressed());
    EXPECT_EQ(hash.columns[1].sortLocale(), 1033);
    // These are the root pages of the two index data entries, read from the definition.
    EXPECT_EQ(hash.indexData[0].rootPage, 26u);
    EXPECT_EQ(hash.indexData[1].rootPage, 27u);
}

TEST(JetFixtures, DefinitionsContinuedOnFurtherPages) {
    TOLVANE_NEED_JET_FIXTURE("testV2000.mdb");
    const Database db = Database::open(jetFixture("testV2000.mdb").string());
    const TableDefinition def = db.table("Table2").definition();
    // The definition occupies page 30 and continues on page 708. The last column, column89, has to
    // be read through that continuation.
    EXPECT_EQ(def.pages, (std::vector<uint32_t>{30, 708}));
    EXPECT_EQ(def.columns.back().name, "column89");
    // The first page is taken whole; the continuation page follows past
    // its 8-byte header, and offsets of fields count in that stream.
    const DefinitionChain chain = readDefinitionChain(30, [&](uint32_t n) { return db.pager().page(n); });
    // The chain must be more than a page plus 16 bytes long, so the 16-byte comparison past
    // kPageSize stays inside it.
    ASSERT_GT(chain.bytes.size(), kPageSize + 16);
    EXPECT_EQ(std::memcmp(chain.bytes.data(), db.pager().page(30), kPageSize), 0);
    EXPECT_EQ(std::memcmp(chain.bytes.data() + kPageSize, db.pager().page(708) + 8, 16), 0);
    const IndexData& last = def.indexData.back();
    // rootPageOffset counts in the joined stream, so reading at that offset in chain.bytes gives
    // the root page the definition holds.
    EXPECT_EQ(le32(chain.bytes.data() + last.rootPageOffset()), last.rootPage);
}

TEST(JetFixtures, CatalogListsSystemTablesApartFromUserTables) {
    TOLVANE_NEED_JET_FIXTURE("jet-engine-empty.mdb");
    const Database db = Database::open(jetFixture("jet-engine-empty.mdb").string());
    std::vector<std::string> system;
    // Only catalog entries that are tables are collected, kept in catalog order.
    for (const CatalogEntry& e : db.catalog())
        if (e.isTable()) system.push_back(e.name);
    EXPECT_EQ(system, (std::vector<std::string>{"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"}));
    EXPECT_TRUE(db.userTables().empty());
    EXPECT_EQ(db.table("msysaces").name(), "MSysACEs");  // names match regardless of case
    // A missing table is an Error whose message names the table.
    try {
        db.table("Hash");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("no table Hash"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tolvane::jet
