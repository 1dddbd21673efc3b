// Key tables on the PostgreSQL server started by this group's set-up test,
// through the PostgreSQL ODBC driver.
#include <gtest/gtest.h>

#include "ServerTables.h"
#include "TestDatabases.h"
#include "digest/sha2.h"
#include "platform/Error.h"
#include "sqlserver/KeyTableOperation.h"

using namespace tolvane::test;
using tolvane::sqlserver::KeyOutcome;
using tolvane::sqlserver::KeyTableSettings;

// PostgreSQL's "=" counts trailing blanks, so each of the four values is new once and a duplicate
// after that.
TEST_F(PostgresTest, HashedAndPlainValuesWithAndWithoutTrailingBlank) {
    for (bool hashed : {true, false}) {
        settings.hashed = hashed;
        for (const char* id : {"FullVersion", "FullVersion "}) {
            settings.idString = QString::fromUtf8(id);
            EXPECT_EQ(addKey(settings, QStringLiteral("AB-12")), KeyOutcome::Added) << id;
            EXPECT_EQ(addKey(settings, QStringLiteral("AB-12")), KeyOutcome::AlreadyExists) << id;
        }
    }
    EXPECT_EQ(stored(), (QStringList{QString::fromStdString(SHA512String(u"AB-12FullVersion")),
                                     QString::fromStdString(SHA512String(u"AB-12FullVersion ")),
                                     QStringLiteral("AB-12FullVersion"), QStringLiteral("AB-12FullVersion ")}));
    // Only the plain value ending in a blank matches. Neither its blank-free twin nor the digests
    // may be deleted.
    settings.idString = QStringLiteral("FullVersion ");
    EXPECT_EQ(deleteKey(settings, QStringLiteral("AB-12")), KeyOutcome::Deleted);
    EXPECT_EQ(deleteKey(settings, QStringLiteral("AB-12")), KeyOutcome::NotFound);
    EXPECT_EQ(stored().size(), 3);
    EXPECT_FALSE(stored().contains(QStringLiteral("AB-12FullVersion ")));
}

TEST_F(PostgresTest, DeletesExactlyOneOfSeveralEqualRows) {
    for (int i = 0; i < 3; ++i)
        db.exec(QStringLiteral("INSERT INTO \"%1\" (\"SerialKey\") VALUES ('K2FullVersion')").arg(table));
    settings.hashed = false;
    EXPECT_EQ(deleteKey(settings, QStringLiteral("K2")), KeyOutcome::Deleted);
    EXPECT_EQ(stored(), (QStringList{"K2FullVersion", "K2FullVersion"}));
}

TEST_F(PostgresTest, NamesAndKeysWithQuotesAndSqlTextAreTakenLiterally) {
    const QString oddTable = QStringLiteral("Se\"ri;als'); DROP TABLE victim; --");
    const QString oddField = QStringLiteral("Key \"x\" ; --");
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS victim (x int)"));
    // The odd table is dropped first so that a run which failed earlier does not leave the CREATE
    // failing.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS \"Se\"\"ri;als'); DROP TABLE victim; --\""));
    db.exec(QStringLiteral("CREATE TABLE \"Se\"\"ri;als'); DROP TABLE victim; --\" (\"Key \"\"x\"\" ; --\" text)"));
    // No dot lies outside quotes, and the quote inside does not close a part, so the whole text is
    // one literal table name.
    settings.table = oddTable;
    settings.field = oddField;
    settings.hashed = false;
    settings.idString = QStringLiteral("'; DELETE FROM victim; --");
    const QString key = QStringLiteral("x'); DROP TABLE victim; --");
    EXPECT_EQ(addKey(settings, key), KeyOutcome::Added);
    EXPECT_EQ(addKey(settings, key), KeyOutcome::AlreadyExists);
    EXPECT_EQ(db.column(QStringLiteral("SELECT \"Key \"\"x\"\" ; --\" FROM \"Se\"\"ri;als'); DROP TABLE victim; --\"")),
              QStringList{key + settings.idString});
    EXPECT_EQ(deleteKey(settings, key), KeyOutcome::Deleted);
    EXPECT_TRUE(db.tryExec(QStringLiteral("SELECT * FROM victim")));
    // A name whose quote never closes is one literal name: the table is not there.
    settings.table = QStringLiteral("\"victim; DROP TABLE victim");
    EXPECT_TRUE(errorOf([&] { addKey(settings, key); }).contains(QStringLiteral("does not exist")));
    EXPECT_TRUE(db.tryExec(QStringLiteral("SELECT * FROM victim")));
    db.exec(QStringLiteral("DROP TABLE \"Se\"\"ri;als'); DROP TABLE victim; --\""));
    db.exec(QStringLiteral("DROP TABLE victim"));
}

// Two tables are made: "Serials" in schema dbo, and one whose own name contains the dot.
TEST_F(PostgresTest, SchemaPrefixedNamesAreSplitAtDotsOutsideQuotes) {
    db.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS dbo"));
    db.exec(QStringLiteral("DROP TABLE IF EXISTS dbo.\"Serials\""));
    db.exec(QStringLiteral("CREATE TABLE dbo.\"Serials\" (\"SerialKey\" varchar(128))"));
    db.exec(QStringLiteral("DROP TABLE IF EXISTS \"dbo.Serials\""));
    db.exec(QStringLiteral("CREATE TABLE \"dbo.Serials\" (\"SerialKey\" varchar(128))"));
    // The unquoted dot splits the name into schema and table, while the wholly quoted name stays
    // one table. Each key must land only in its own table.
    settings.table = QStringLiteral("dbo.Serials");
    EXPECT_EQ(addKey(settings, QStringLiteral("S1")), KeyOutcome::Added);
    settings.table = QStringLiteral("\"dbo.Serials\"");
    EXPECT_EQ(addKey(settings, QStringLiteral("S2")), KeyOutcome::Added);
    EXPECT_EQ(db.column(QStringLiteral("SELECT \"SerialKey\" FROM dbo.\"Serials\"")),
              QStringList{QString::fromStdString(SHA512String(u"S1FullVersion"))});
    EXPECT_EQ(db.column(QStringLiteral("SELECT \"SerialKey\" FROM \"dbo.Serials\"")),
              QStringList{QString::fromStdString(SHA512String(u"S2FullVersion"))});
    db.exec(QStringLiteral("DROP TABLE dbo.\"Serials\""));
    db.exec(QStringLiteral("DROP TABLE \"dbo.Serials\""));
}

TEST_F(PostgresTest, MissingFieldOrPatternLookalikeTableIsAnErrorNamingIt) {
    // Names are quoted when used, so a lower-case field name does not match "SerialKey" and is
    // reported as missing.
    settings.field = QStringLiteral("serialkey");  // PostgreSQL tells the case of quoted names
    EXPECT_EQ(errorOf([&] { addKey(settings, QStringLiteral("K")); }),
              QStringLiteral("The table \"%1\" has no field \"serialkey\".").arg(table));
    settings.field = QStringLiteral("SerialKey");
    // The trailing "%" would match the real table if the lookup used patterns; it must be reported
    // as a missing table.
    settings.table = table.left(table.size() - 2) + QStringLiteral("%");
    EXPECT_EQ(errorOf([&] { addKey(settings, QStringLiteral("K")); }),
              QStringLiteral("The table \"%1\" does not exist.").arg(settings.table));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(PostgresTest, DeleteTakesOneRowOfAPartitionedOrInheritedTableOnly) {
    // A row's position repeats in every partition and child table: matching
    // by it alone also deleted rows of other keys elsewhere.
    const QString parts = table + QStringLiteral("_parts"), parent = table + QStringLiteral("_parent");
    db.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\", \"%2\" CASCADE").arg(parts, parent));
    db.exec(QStringLiteral("CREATE TABLE \"%1\" (n int, \"SerialKey\" text) PARTITION BY LIST (n)").arg(parts));
    for (int n : {1, 2})
        db.exec(QStringLiteral("CREATE TABLE \"%1_%2\" PARTITION OF \"%1\" FOR VALUES IN (%2)").arg(parts).arg(n));
    db.exec(QStringLiteral("CREATE TABLE \"%1\" (n int, \"SerialKey\" text)").arg(parent));
    db.exec(QStringLiteral("CREATE TABLE \"%1_child\" () INHERITS (\"%1\")").arg(parent));
    // Partition 1 gets A and partition 2 gets B. The parent holds A and its child holds B, so each
    // hierarchy has one row of each key in different places.
    db.exec(QStringLiteral("INSERT INTO \"%1\" VALUES (1, 'AFullVersion'), (2, 'BFullVersion')").arg(parts));
    db.exec(QStringLiteral("INSERT INTO \"%1\" VALUES (1, 'AFullVersion')").arg(parent));
    db.exec(QStringLiteral("INSERT INTO \"%1_child\" VALUES (2, 'BFullVersion')").arg(parent));
    settings.hashed = false;
    // Selecting from the parent also reads partitions and child rows, so seeing only B proves that
    // just A's row went and B's row elsewhere stayed.
    for (const QString& t : {parts, parent}) {
        settings.table = t;
        EXPECT_EQ(deleteKey(settings, QStringLiteral("A")), KeyOutcome::Deleted) << t.toStdString();
        EXPECT_EQ(db.column(QStringLiteral("SELECT \"SerialKey\" FROM \"%1\"").arg(t)), QStringList{"BFullVersion"})
            << t.toStdString();
    }
    db.exec(QStringLiteral("DROP TABLE \"%1\", \"%2\" CASCADE").arg(parts, parent));
}

TEST_F(PostgresTest, TheAnsiDriverStoresFindsAndDeletesAndGivesItsOwnErrors) {
    // The ANSI build of the driver takes 8-bit text; wide text made every
    // operation fail with "Received an unsupported type from Postgres".
    settings.connectionString = pgConnection().replace(QStringLiteral(TOLVANE_PG_ODBC_DRIVER),
                                                       QStringLiteral(TOLVANE_PG_ANSI_ODBC_DRIVER));
    EXPECT_EQ(addKey(settings, QStringLiteral("AB-12")), KeyOutcome::Added);
    EXPECT_EQ(addKey(settings, QStringLiteral("AB-12")), KeyOutcome::AlreadyExists);
    settings.hashed = false;
    // All three characters exist in the code page, so the stored value keeps them instead of "?".
    const QString key = QString::fromUtf8("K\xc3\xa4\xe2\x82\xac");  // "Kä€", all in the code page
    EXPECT_EQ(addKey(settings, key), KeyOutcome::Added);
    EXPECT_EQ(stored(), (QStringList{QString::fromStdString(SHA512String(u"AB-12FullVersion")), key + "FullVersion"}));
    EXPECT_EQ(deleteKey(settings, key), KeyOutcome::Deleted);
    settings.field = QStringLiteral("NoSuchField");
    EXPECT_EQ(errorOf([&] { addKey(settings, key); }),
              QStringLiteral("The table \"%1\" has no field \"NoSuchField\".").arg(table));
    settings.field = QStringLiteral("SerialKey");
    db.exec(QStringLiteral("DELETE FROM \"%1\"").arg(table));
    // The CHECK constraint named "short" refuses any value of 5 characters or more. The driver's
    // refusal must come through with that name in it.
    db.exec(QStringLiteral("ALTER TABLE \"%1\" ADD CONSTRAINT short CHECK (length(\"SerialKey\") < 5)").arg(table));
    const QString refused = errorOf([&] { addKey(settings, key); });
    EXPECT_TRUE(refused.contains(QStringLiteral("short"))) << refused.toStdString();
}
