// Connection strings, quoted names and statement texts: no database needed.
#include <gtest/gtest.h>

#include "platform/ConnectionFields.h"
#include "platform/Error.h"
#include "platform/OdbcConnectionString.h"
#include "platform/OdbcIdentifier.h"
#include "platform/OdbcKeyTable.h"
#include "platform/OdbcSession.h"
#include "sqlserver/KeyTableOperation.h"
#include "digest/sha2.h"

using namespace tolvane::platform;

// Pairs are split at ";" outside braces, and inside braces "}}" stands for "}". Keys are trimmed,
// while unbraced values keep their spaces. "Flag", which has no "=", yields no pair, leaving
// three.
TEST(OdbcConnectionString, ParsesBracedValuesWithEscapedBraces) {
    const auto a = parseOdbcConnectionString(QStringLiteral("Driver={My Driver};PWD={a;b}}c};  Server = host ;Flag"));
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].key, QStringLiteral("Driver"));
    EXPECT_EQ(a[0].value, QStringLiteral("My Driver"));
    EXPECT_EQ(a[1].value, QStringLiteral("a;b}c"));
    EXPECT_EQ(a[2].key, QStringLiteral("Server"));
    EXPECT_EQ(a[2].value, QStringLiteral(" host "));
}

// PWD and Password keys are matched in any case. Braced values are masked whole, and an empty
// password stays empty rather than becoming stars.
TEST(OdbcConnectionString, MasksEveryPasswordAndNothingElse) {
    struct Case {
        const char* in;
        const char* shown;
    };
    const Case cases[] = {
        {"DRIVER={x};UID=sa;PWD=s3cret;DATABASE=db", "DRIVER={x};UID=sa;PWD=********;DATABASE=db"},
        {"DSN=a;Password={p;w}}d};X=1", "DSN=a;Password=********;X=1"},
        {"pwd=a;PWD=bb", "pwd=********;PWD=********"},
        {"DSN=a;PWD=", "DSN=a;PWD="},
        {"DSN=a", "DSN=a"},
    };
    for (const auto& c : cases) EXPECT_EQ(maskOdbcPasswords(QString::fromUtf8(c.in)).toStdString(), c.shown) << c.in;
}

// The raw password "p;w}d" and its escaped form "p;w}}d" are both removed wherever they appear.
// The rest, such as UID=sa, stays readable.
TEST(OdbcConnectionString, ScrubsTheStringAndThePasswordFromDriverTexts) {
    const QString conn = QStringLiteral("DRIVER={x};UID=sa;PWD={p;w}}d}");
    const QString text = scrubOdbcSecrets(QStringLiteral("failed for ") + conn + QStringLiteral(" with p;w}d and p;w}}d"), conn);
    EXPECT_FALSE(text.contains(QStringLiteral("p;w"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("UID=sa"))) << text.toStdString();
}

// A password is masked after a PWD= key or when it stands as a word of its own. A short password
// such as "e" is masked only after PWD=, so that its letters inside other words survive.
TEST(OdbcConnectionString, ScrubbingMasksThePasswordAndNoOtherText) {
    struct Case {
        const char* conn;
        const char* text;
        const char* scrubbed;
    };
    const Case cases[] = {
        // A short password: its letters inside other words stay.
        {"DRIVER={x};SERVER=db;PWD=e", "connection to server db failed", "connection to server db failed"},
        {"DRIVER={x};SERVER=db;PWD=e", "bad PWD=e; or pwd = e", "bad PWD=********; or pwd = ********"},
        // A password equal to the user name: the user name stays.
        {"DRIVER={x};UID=admin1;PWD=admin1", "login failed for user 'admin1'", "login failed for user 'admin1'"},
        // A longer password standing as a word of its own goes, inside words it stays.
        {"DRIVER={x};UID=sa;PWD=hunter2", "password hunter2 rejected (xhunter2x)",
         "password ******** rejected (xhunter2x)"},
        {"DRIVER={x};UID=sa;PWD={p;w}}d}", "string UID=sa;PWD={p;w}}d} refused", "string UID=sa;PWD=******** refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scrubOdbcSecrets(QString::fromUtf8(c.text), QString::fromUtf8(c.conn)).toStdString(), c.scrubbed)
            << c.conn << " / " << c.text;
}

// Braces are added only for a value that holds ";" or "}" or that starts with a blank; a "}"
// inside is doubled, so "a}b" becomes "{a}}b}".
TEST(OdbcConnectionString, QuotesValuesOnlyWhenNeeded) {
    EXPECT_EQ(quoteOdbcValue(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(quoteOdbcValue(QStringLiteral("a;b")), QStringLiteral("{a;b}"));
    EXPECT_EQ(quoteOdbcValue(QStringLiteral("a}b")), QStringLiteral("{a}}b}"));
    EXPECT_EQ(quoteOdbcValue(QStringLiteral(" lead")), QStringLiteral("{ lead}"));
}

// Each part between dots outside quotes is quoted with the given character, with inner quote
// characters doubled. A part that is already wholly quoted is kept as typed. A quote that does not
// end exactly at a part's end makes the whole text one literal name.
TEST(OdbcIdentifier, SplitsTableNamesAtDotsOutsideQuotes) {
    struct Case {
        const char* typed;
        const char* quoted;
    };
    const Case cases[] = {
        {"Serials", "\"Serials\""},
        {"dbo.Serials", "\"dbo\".\"Serials\""},
        {"\"dbo\".\"Serials\"", "\"dbo\".\"Serials\""},
        {"\"odd.name\"", "\"odd.name\""},
        {"my db.x\"y", "\"my db\".\"x\"\"y\""},
        {"\"a\"\"b\".c", "\"a\"\"b\".\"c\""},
        {"\"a.b\"c", "\"\"\"a.b\"\"c\""},         // goes on after the quote: literal
        {"\"open.x", "\"\"\"open.x\""},           // never closes: literal
        {"Se;ri'als--", "\"Se;ri'als--\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quoteQualifiedName(QString::fromUtf8(c.typed), u'"', QStringLiteral("table name")).toStdString(), c.quoted)
            << c.typed;
    // The quote character comes from the caller, here a backtick as MySQL uses.
    EXPECT_EQ(quoteQualifiedName(QStringLiteral("a.`b`"), u'`', QStringLiteral("table name")), QStringLiteral("`a`.`b`"));
    // An empty name and an empty part before, after or between dots are all errors rather than
    // empty identifiers.
    for (const char* bad : {"", ".x", "x.", "a..b"})
        EXPECT_THROW(quoteQualifiedName(QString::fromUtf8(bad), u'"', QStringLiteral("table name")), tolvane::Error) << bad;
    // A blank quote character, which ODBC reports when a driver has no identifier quoting, is
    // refused.
    EXPECT_THROW(quoteQualifiedName(QStringLiteral("x"), u' ', QStringLiteral("table name")), tolvane::Error);
}

TEST(OdbcIdentifier, FieldNamesAreNeverSplit) {
    EXPECT_EQ(quoteSingleIdentifier(QStringLiteral("a.b"), u'"', QStringLiteral("field name")), QStringLiteral("\"a.b\""));
    EXPECT_EQ(quoteSingleIdentifier(QStringLiteral("\"Key\""), u'"', QStringLiteral("field name")), QStringLiteral("\"Key\""));
    EXPECT_THROW(quoteSingleIdentifier(QString(), u'"', QStringLiteral("field name")), tolvane::Error);
}

// LEN ignores trailing blanks, so "x" is appended on both sides. For example, "ab " + x has length
// 4 and "ab" + x has length 3, so the two no longer match.
TEST(KeyTableStatements, SqlServerForms) {
    const auto s = keyTableStatements(SqlDialect::SqlServer, u'"', QStringLiteral("dbo.Serials"), QStringLiteral("Serial\"Key"));
    // A trailing blank counts: SQL Server's "=" ignores it.
    const QString match = QStringLiteral("\"Serial\"\"Key\" = ? AND LEN(\"Serial\"\"Key\" + N'x') = LEN(? + N'x')");
    EXPECT_EQ(s.find, QStringLiteral("SELECT 1 FROM \"dbo\".\"Serials\" WHERE ") + match);
    EXPECT_EQ(s.insert, QStringLiteral("INSERT INTO \"dbo\".\"Serials\" (\"Serial\"\"Key\") VALUES (?)"));
    EXPECT_EQ(s.deleteOne, QStringLiteral("DELETE TOP (1) FROM \"dbo\".\"Serials\" WHERE ") + match);
    // The match clause holds two "?" markers, so the caller binds the value twice for find and
    // deleteOne, while the insert takes one.
    EXPECT_EQ(s.matchMarkers, 2);
}

TEST(KeyTableStatements, DialectsFromDriverNamesAndTheirDeleteForms) {
    EXPECT_EQ(dialectFromDbmsName(QStringLiteral("Microsoft SQL Server")), SqlDialect::SqlServer);
    EXPECT_EQ(dialectFromDbmsName(QStringLiteral("PostgreSQL")), SqlDialect::PostgreSql);
    EXPECT_EQ(dialectFromDbmsName(QStringLiteral("SQLite")), SqlDialect::Sqlite);
    EXPECT_EQ(dialectFromDbmsName(QStringLiteral("MySQL")), SqlDialect::MySql);
    EXPECT_EQ(dialectFromDbmsName(QStringLiteral("Oracle")), SqlDialect::Other);
    // MySQL gets the CHAR_LENGTH check for trailing blanks and LIMIT 1, so only one of several
    // equal rows goes.
    EXPECT_EQ(keyTableStatements(SqlDialect::MySql, u'`', QStringLiteral("t"), QStringLiteral("f")).deleteOne,
              QStringLiteral("DELETE FROM `t` WHERE `f` = ? AND CHAR_LENGTH(`f`) = CHAR_LENGTH(?) LIMIT 1"));
    // PostgreSQL needs only the "=" comparison, so one marker is bound.
    EXPECT_EQ(keyTableStatements(SqlDialect::PostgreSql, u'"', QStringLiteral("t"), QStringLiteral("f")).matchMarkers, 1);
    // For an unknown DBMS no one-row delete form is given.
    EXPECT_TRUE(keyTableStatements(SqlDialect::Other, u'"', QStringLiteral("t"), QStringLiteral("f")).deleteOne.isEmpty());
    // The result is the rowid alias not used as a column name, compared without case. "rowid" is
    // preferred, and the result is null when all three aliases are taken.
    EXPECT_EQ(sqliteRowIdName({QStringLiteral("ID"), QStringLiteral("SerialKey")}), QStringLiteral("rowid"));
    EXPECT_EQ(sqliteRowIdName({QStringLiteral("RowId"), QStringLiteral("oid")}), QStringLiteral("_rowid_"));
    EXPECT_TRUE(sqliteRowIdName({QStringLiteral("rowid"), QStringLiteral("OID"), QStringLiteral("_ROWID_")}).isNull());
}

// An ANSI build is told by an "a" just before the extension, in any case and with or without a
// path. "w" or no such letter means wide.
TEST(OdbcDrivers, AnsiBuildsAreToldByTheirLibraryName) {
    for (const char* ansi : {"psqlodbca.so", "PSQLODBC30A.DLL", "libmyodbc8a.so", "/usr/lib/odbc/psqlodbca.so"})
        EXPECT_TRUE(isAnsiDriverName(QString::fromUtf8(ansi))) << ansi;
    for (const char* wide : {"psqlodbcw.so", "PSQLODBC35W.DLL", "libmaodbc.so", "libtdsodbc.so", "libsqlite3odbc.so", "SQLSRV32.DLL"})
        EXPECT_FALSE(isAnsiDriverName(QString::fromUtf8(wide))) << wide;
}

// The MariaDB driver, known by its name or its library file, gets connect, read and write
// time-outs for each one the string lacks. A given READ_TIMEOUT=5 stays, and the trailing ";" is
// not doubled. Other drivers' strings are returned unchanged.
TEST(OdbcDrivers, MariaDbStringsGetSocketTimeoutsUnlessTheySetThem) {
    EXPECT_EQ(withDriverTimeouts(QStringLiteral("DRIVER={MariaDB Unicode};SERVER=h")),
              QStringLiteral("DRIVER={MariaDB Unicode};SERVER=h;CONN_TIMEOUT=15;READ_TIMEOUT=30;WRITE_TIMEOUT=30"));
    EXPECT_EQ(withDriverTimeouts(QStringLiteral("DRIVER=/x/libmaodbc.so;READ_TIMEOUT=5;")),
              QStringLiteral("DRIVER=/x/libmaodbc.so;READ_TIMEOUT=5;CONN_TIMEOUT=15;WRITE_TIMEOUT=30"));
    EXPECT_EQ(withDriverTimeouts(QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=h")),
              QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=h"));
}

// Alias keys such as Servername and Username fill the known fields, and unknown attributes are
// kept in order in extra. Writing back uses the standard key names and re-braces "p;w".
TEST(ConnectionFields, RoundTripKeepsUnknownAttributesAndQuotesValues) {
    const QString in = QStringLiteral("Driver={PostgreSQL Unicode};Servername=db.local;Port=5432;Database=keys;"
                                      "Username=me;Password={p;w};SSLmode=require;X={a;b}");
    const ConnectionFields f = connectionFieldsFrom(in);
    EXPECT_EQ(f.driver, QStringLiteral("PostgreSQL Unicode"));
    EXPECT_EQ(f.server, QStringLiteral("db.local"));
    EXPECT_EQ(f.user, QStringLiteral("me"));
    EXPECT_EQ(f.password, QStringLiteral("p;w"));
    EXPECT_EQ(f.extra, QStringLiteral("SSLmode=require;X={a;b}"));
    EXPECT_EQ(connectionStringFrom(f), QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=db.local;PORT=5432;"
                                                      "DATABASE=keys;UID=me;PWD={p;w};SSLmode=require;X={a;b}"));
}

// The value is the key followed by the id string, converted through the code page so that a
// character it lacks, such as the Cyrillic letter here, becomes "?". It is then optionally hashed
// to SHA-512 text.
TEST(KeyTableValue, HashedOrKeyFollowedByIdStringThroughTheCodePage) {
    using tolvane::sqlserver::keyTableValue;
    EXPECT_EQ(keyTableValue(QStringLiteral("AB-12"), QStringLiteral("FullVersion"), false), QStringLiteral("AB-12FullVersion"));
    EXPECT_EQ(keyTableValue(QStringLiteral(" k "), QStringLiteral("Id "), false), QStringLiteral(" k Id "));
    EXPECT_EQ(keyTableValue(QString::fromUtf8("K\xd0\x96"), QStringLiteral("x"), false), QStringLiteral("K?x"));
    const QString hashed = keyTableValue(QStringLiteral("AB-12"), QStringLiteral("FullVersion"), true);
    EXPECT_EQ(hashed.toStdString(), SHA512String(u"AB-12FullVersion"));
    // A trailing blank in the id string changes the digest.
    EXPECT_NE(hashed, keyTableValue(QStringLiteral("AB-12"), QStringLiteral("FullVersion "), true));
}
