// The store layer on real files: the connection string, the connection and
// command that create and append use, and the table object of the entry
// editing window.
#include <gtest/gtest.h>

#include "RegFileTestSupport.h"
#include "platform/Error.h"
#include "regfile/ConnectionString.h"
#include "regfile/EntryEditor.h"
#include "regfile/RegFileWriter.h"
#include "regfile/StoreConnection.h"
#include "regfile/StoreTable.h"
#include "regfile/TemplateFile.h"
#include "regfile/template/RegTemplate.h"
#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

using regfile::ConnectionString;
using regfile::StoreCommand;
using regfile::StoreConnection;
using regfile::StoreTable;

// Entry digests of keys "A" and "B" under the ID string FullVersion, formed by the test helper
// from the plain text, so the store receives the same strings that create and append would insert.
const std::string kDigestA = digestOf(QStringLiteral("A"), QStringLiteral("FullVersion"));
const std::string kDigestB = digestOf(QStringLiteral("B"), QStringLiteral("FullVersion"));

TEST(ConnectionStringTest, PathGoesInUnquotedAndTravelsBeside) {
    // The path holds a semicolon, an equals sign, a blank and both quote kinds; the expected text
    // shows it copied in unquoted, so dataSource() has to hand back the path kept beside the text
    // rather than one parsed out of it.
    const QString path = QStringLiteral("/tmp/my keys;x=1 'a\".mdb");
    const auto c = ConnectionString::forFile(path);
    EXPECT_EQ(c.text().toStdString(),
              "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/tmp/my keys;x=1 'a\".mdb;Persist Security Info=False");
    EXPECT_EQ(c.dataSource(), path);
}

TEST(StoreConnectionTest, OddPathOpensTheFileItNamesAndNothingElse) {
    TempDir dir;
    // The file name itself reads like a second Data Source entry; the directory count at the end
    // shows that only this one file was opened and no other was created.
    const auto file = dir / "a;Data Source=b.mdb; 'q\"=.mdb";
    regfile::writeTemplate(qpath(file));
    StoreConnection c2;
    StoreCommand ac1(c2);
    c2.setConnectionString(ConnectionString::forFile(qpath(file)));
    // Setting the string does not connect; the first execute does.
    EXPECT_FALSE(c2.connected());
    ac1.setCommandText(regfile::insertStatement(kDigestA));
    ac1.execute();  // opens on the first statement
    EXPECT_TRUE(c2.connected());
    ac1.execute();
    c2.close();
    c2.close();  // closing a closed connection does nothing
    EXPECT_FALSE(c2.connected());
    // Two equal rows: the inserts do no duplicate check.
    EXPECT_EQ(exportedDigests(file), (std::vector<std::string>{kDigestA, kDigestA}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(StoreConnectionTest, ConnectionStringIsFixedWhileOpen) {
    TempDir dir;
    regfile::writeTemplate(qpath(dir / "r.mdb"));
    StoreConnection c2;
    c2.setConnectionString(ConnectionString::forFile(qpath(dir / "r.mdb")));
    c2.open();
    // Changing the string of an open connection raises; after close the same call succeeds even
    // though other.mdb was never written, because nothing is opened until a statement runs.
    EXPECT_THROW(c2.setConnectionString(ConnectionString::forFile(qpath(dir / "other.mdb"))), Error);
    c2.close();
    EXPECT_NO_THROW(c2.setConnectionString(ConnectionString::forFile(qpath(dir / "other.mdb"))));
}

TEST(StoreConnectionTest, StatementOnNonRegistrationFileRaisesAndLeavesItClosed) {
    TempDir dir;
    // 8192 bytes of text, no database: execute raises, the connection stays closed and the file is
    // unchanged byte for byte.
    writeFile(dir / "notes.txt", std::string(8192, 'x'));
    StoreConnection c2;
    StoreCommand ac1(c2);
    c2.setConnectionString(ConnectionString::forFile(qpath(dir / "notes.txt")));
    ac1.setCommandText(regfile::insertStatement(kDigestA));
    EXPECT_THROW(ac1.execute(), Error);
    EXPECT_FALSE(c2.connected());
    EXPECT_EQ(readFile(dir / "notes.txt"), std::string(8192, 'x'));
}

// Statements executed one after another, as create and append run them,
// keep nothing from one file to the next: each lands in the file connected
// now, also after the connection moved to another file.
TEST(StoreCommandTest, InsertsOfEitherFormLandInTheFileConnectedNow) {
    TempDir dir;
    regfile::writeTemplate(qpath(dir / "first.mdb"));
    regfile::writeTemplate(qpath(dir / "second.mdb"));
    StoreConnection c2;
    StoreCommand ac1(c2);
    c2.setConnectionString(ConnectionString::forFile(qpath(dir / "first.mdb")));
    ac1.setCommandText(regfile::insertStatement(kDigestA));
    ac1.execute();
    c2.close();
    c2.setConnectionString(ConnectionString::forFile(qpath(dir / "second.mdb")));
    // The helper's insert, a hand-written one whose doubled quote is stored as a single one, and
    // an insert of the empty string, which is stored as an empty value.
    const std::vector<std::string> statements = {regfile::insertStatement(kDigestB),
                                                 "insert into [Hash] ([SerialHash]) values ('it''s')",
                                                 regfile::insertStatement("")};
    for (const auto& sql : statements) {
        ac1.setCommandText(sql);
        EXPECT_NO_THROW(ac1.execute()) << sql;
    }
    // The store's insert at both ends, but the literal is never closed.
    ac1.setCommandText("Insert into Hash(SerialHash) values ('x'');");
    EXPECT_THROW(ac1.execute(), Error);
    c2.close();
    // first.mdb holds only A, so after the close and the new string every later insert went to
    // second.mdb.
    EXPECT_EQ(exportedDigests(dir / "first.mdb"), std::vector<std::string>{kDigestA});
    EXPECT_EQ(exportedDigests(dir / "second.mdb"), (std::vector<std::string>{kDigestB, "it's", ""}));
}

TEST(StoreTableTest, CountFindInsertDeleteOnRealFile) {
    TempDir dir;
    const auto file = dir / "with blanks.mdb";
    regfile::writeTemplate(qpath(file));
    const auto cs = ConnectionString::forFile(qpath(file));
    {
        StoreTable t(cs, "Hash", StoreTable::Access::ReadWrite);
        EXPECT_EQ(t.rowCount(), 0);
        EXPECT_FALSE(t.find("SerialHash", kDigestA));
        t.insertAndPost("SerialHash", kDigestA);
        t.insertAndPost("SerialHash", kDigestB);
        t.insertAndPost("SerialHash", kDigestA);
        // Three rows, the repeat of A included.
        EXPECT_EQ(t.rowCount(), 3);
    }
    EXPECT_EQ(openDescriptorsOn(file), 0);  // released with the object
    {
        StoreTable t(cs, "Hash", StoreTable::Access::ReadWrite);
        // Exact match only: no case folding, no prefix match.
        std::string upper = kDigestA;
        // Upper-cased copy of the digest; the cast to unsigned char keeps toupper defined for
        // bytes above 127.
        for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_FALSE(t.find("SerialHash", upper));
        // The first 64 characters alone must not match.
        EXPECT_FALSE(t.find("SerialHash", kDigestA.substr(0, 64)));
        ASSERT_TRUE(t.find("SerialHash", kDigestA));
        t.deleteCurrent();  // the first matching row only
        EXPECT_EQ(t.rowCount(), 2);
    }
    // A was inserted first, B second and A again, so deleting the first match leaves B then A in
    // file order.
    EXPECT_EQ(exportedDigests(file), (std::vector<std::string>{kDigestB, kDigestA}));
}

TEST(StoreTableTest, OpenRefusesWhatIsNoRegistrationFile) {
    TOLVANE_NEED_JET_FIXTURE("access-empty-2000.mdb");
    TempDir dir;
    writeFile(dir / "text.mdb", "not a database");
    // A missing path, a text file, a fixture database that is not a registration file, and a
    // directory.
    const std::vector<std::filesystem::path> bad = {dir / "missing.mdb", dir / "text.mdb",
                                                    jetFixture("access-empty-2000.mdb"), dir.path()};
    for (const auto& file : bad) {
        EXPECT_THROW(StoreTable(ConnectionString::forFile(qpath(file)), "Hash", StoreTable::Access::ReadOnly), Error)
            << file;
    }
    // Opening read-only must not create the file it was asked for.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.mdb"));
}

TEST(StoreTableTest, ReadsFilesWrittenByAnotherWriter) {
    TOLVANE_NEED_JET_FIXTURE("");
    // Files written by another writer are counted: 3000 rows and an empty Hash table.
    EXPECT_EQ(regfile::countEntries(qpath(jetFixture("jackcess-hash-3000.mdb"))), 3000);
    EXPECT_EQ(regfile::countEntries(qpath(jetFixture("jackcess-empty-hash.mdb"))), 0);
}

TEST(TemplateTest, NewFileIsTheTemplateAndReportsNoRows) {
    TempDir dir;
    // 500000 bytes, larger than the template, so a leftover tail would show in the byte comparison
    // below.
    writeFile(dir / "r.mdb", std::string(500000, 'z'));  // replaced, not overwritten in place
    regfile::writeTemplate(qpath(dir / "r.mdb"));
    const auto bytes = regfile::registrationTemplateBytes();
    EXPECT_EQ(readFile(dir / "r.mdb"), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(regfile::countEntries(qpath(dir / "r.mdb")), 0);
    // mdbtools, reading the file on its own, also finds no rows.
    EXPECT_EQ(mdbCount(dir / "r.mdb"), 0);
    EXPECT_THROW(regfile::writeTemplate(qpath(dir / "no such folder" / "r.mdb")), Error);
}

}  // namespace
}  // namespace tolvane::test
