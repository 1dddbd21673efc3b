// Key tables on the MariaDB server started by this group's set-up test,
// through the MariaDB ODBC driver, on tables made by our own MySQL script.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "ServerTables.h"
#include "TestDatabases.h"
#include "digest/sha2.h"
#include "platform/Error.h"
#include "sqlserver/KeyTableOperation.h"

using namespace tolvane::test;
using tolvane::sqlserver::KeyOutcome;
using tolvane::sqlserver::KeyTableSettings;

namespace {

QString hexOf(const QString& s) { return QString::fromLatin1(s.toUtf8().toHex().toUpper()); }

}  // namespace

// With the default settings the key and the id string "FullVersion" are joined and hashed.
// Switching to plain values stores a different text for the same key, so the same key can be added
// once in each mode. Each mode's delete reaches only its own row.
TEST_F(MariaDbTest, ValuesAreStoredAndFoundExactlyAsFormedHashedAndPlain) {
    // The expected hashed value is the SHA-512 text of the key followed by the default id string.
    const QString digest = QString::fromStdString(SHA512String(u"KEY-2FullVersion"));
    EXPECT_EQ(addKey(settings, QStringLiteral("KEY-2")), KeyOutcome::Added);
    EXPECT_EQ(addKey(settings, QStringLiteral("KEY-2")), KeyOutcome::AlreadyExists);
    // The plain value "KEY-2FullVersion" differs from its digest, so this add is new rather than
    // AlreadyExists.
    settings.hashed = false;
    EXPECT_EQ(addKey(settings, QStringLiteral("KEY-2")), KeyOutcome::Added);
    EXPECT_EQ(addKey(settings, QStringLiteral("KEY-2")), KeyOutcome::AlreadyExists);
    // Both rows are expected in the order they were added: the digest first, then the plain text.
    EXPECT_EQ(storedHex(), (QStringList{hexOf(digest), hexOf(QStringLiteral("KEY-2FullVersion"))}));
    EXPECT_EQ(deleteKey(settings, QStringLiteral("KEY-2")), KeyOutcome::Deleted);
    EXPECT_EQ(deleteKey(settings, QStringLiteral("KEY-2")), KeyOutcome::NotFound);
    // The plain row is already gone, so this delete can only match the digest row.
    settings.hashed = true;
    EXPECT_EQ(deleteKey(settings, QStringLiteral("KEY-2")), KeyOutcome::Deleted);
    EXPECT_TRUE(stored().isEmpty());
}

// Four adds go in, one for each mode and each id string, and none of them may report
// AlreadyExists. A trailing blank must count even though MariaDB's "=" may ignore it; the MySQL
// statements add a CHAR_LENGTH comparison for that reason.
TEST_F(MariaDbTest, AnIdStringWithATrailingBlankIsAnotherValue) {
    for (bool hashed : {true, false}) {
        settings.hashed = hashed;
        for (const char* id : {"FullVersion", "FullVersion "}) {
            settings.idString = QString::fromUtf8(id);
            EXPECT_EQ(addKey(settings, QStringLiteral("AB-12")), KeyOutcome::Added) << hashed << id;
        }
    }
    // Hex makes the trailing blanks visible: the two blank-ended values end in "20" where the
    // others do not.
    EXPECT_EQ(storedHex(), (QStringList{hexOf(QString::fromStdString(SHA512String(u"AB-12FullVersion"))),
                                        hexOf(QString::fromStdString(SHA512String(u"AB-12FullVersion "))),
                                        hexOf(QStringLiteral("AB-12FullVersion")),
                                        hexOf(QStringLiteral("AB-12FullVersion "))}));
    // After the loops the settings are plain with "FullVersion ", so only "AB-12FullVersion "
    // matches and a second delete finds nothing.
    EXPECT_EQ(deleteKey(settings, QStringLiteral("AB-12")), KeyOutcome::Deleted);
    EXPECT_EQ(deleteKey(settings, QStringLiteral("AB-12")), KeyOutcome::NotFound);
    // Three rows stay, including the blank-free plain value that compares equal under "=" alone.
    EXPECT_EQ(stored().size(), 3);
    EXPECT_TRUE(stored().contains(QStringLiteral("AB-12FullVersion")));
}

// Three identical rows are inserted directly, and the delete must remove just one of them, as the
// LIMIT 1 form does.
TEST_F(MariaDbTest, DeletesExactlyOneOfSeveralEqualRows) {
    for (int i = 0; i < 3; ++i) db.exec(QStringLiteral("INSERT INTO %1 (SerialKey) VALUES ('K2FullVersion')").arg(bq(table)));
    settings.hashed = false;
    EXPECT_EQ(deleteKey(settings, QStringLiteral("K2")), KeyOutcome::Deleted);
    EXPECT_EQ(stored(), (QStringList{"K2FullVersion", "K2FullVersion"}));
}

TEST_F(MariaDbTest, NamesAndKeysWithQuotesAndSqlTextAreTakenLiterally) {
    const QString oddTable = QStringLiteral("Se`ri;als'); DROP TABLE victim; --");
    const QString oddField = QStringLiteral("Key `x\" ; --");
    // "victim" is a canary: while it can still be selected, no text taken from a name, key or id
    // string was run as SQL.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS victim (x int)"));
    // The script writes names as typed, so these are quoted by hand here.
    db.exec(QStringLiteral("CREATE TABLE %1 (ID INT AUTO_INCREMENT PRIMARY KEY, %2 VARCHAR(128))").arg(bq(oddTable), bq(oddField)));
    // Typed with its backtick written twice inside backticks: already quoted.
    settings.table = bq(oddTable);
    // The field is given unquoted and is quoted as one identifier, never split, by the code under
    // test.
    settings.field = oddField;
    settings.hashed = false;
    // The id string ends in a backslash. Because values travel as bound "?" parameters, it is
    // stored as plain text and does not escape anything after it.
    settings.idString = QStringLiteral("'; DELETE FROM victim; -- \\");
    const QString key = QStringLiteral("x'); DROP TABLE victim; --");
    EXPECT_EQ(addKey(settings, key), KeyOutcome::Added);
    EXPECT_EQ(addKey(settings, key), KeyOutcome::AlreadyExists);
    // The value read back directly must be exactly the key followed by the id string.
    EXPECT_EQ(db.column(QStringLiteral("SELECT %1 FROM %2").arg(bq(oddField), bq(oddTable))), QStringList{key + settings.idString});
    EXPECT_EQ(deleteKey(settings, key), KeyOutcome::Deleted);
    EXPECT_TRUE(db.tryExec(QStringLiteral("SELECT * FROM victim")));
    // A name whose quote never closes is one literal name: the table is not there.
    settings.table = QStringLiteral("`victim; DROP TABLE victim");
    // With the quote never closing, the whole text is looked up as one name and the operation
    // fails before any statement runs on victim.
    EXPECT_TRUE(errorOf([&] { addKey(settings, key); }).contains(QStringLiteral("does not exist")));
    EXPECT_TRUE(db.tryExec(QStringLiteral("SELECT * FROM victim")));
    db.exec(QStringLiteral("DROP TABLE %1").arg(bq(oddTable)));
    db.exec(QStringLiteral("DROP TABLE victim"));
}

// A row holding "NoSuchColumn" is planted so that a wrongly aimed delete or add would show in the
// final row list.
TEST_F(MariaDbTest, MissingTableOrFieldIsAnErrorNamingItAndChangesNothing) {
    db.exec(QStringLiteral("INSERT INTO %1 (SerialKey) VALUES ('NoSuchColumn')").arg(bq(table)));
    settings.hashed = false;
    // With the id string cleared, the stored value is the key itself.
    settings.idString.clear();
    settings.field = QStringLiteral("NoSuchColumn");
    EXPECT_EQ(errorOf([&] { deleteKey(settings, QStringLiteral("NoSuchColumn")); }),
              QStringLiteral("The table \"%1\" has no field \"NoSuchColumn\".").arg(table));
    settings.field = QStringLiteral("SerialKey");
    // A name with the pattern characters of the catalog functions matches only itself.
    settings.table = table.left(table.size() - 1) + u'_';
    EXPECT_EQ(errorOf([&] { addKey(settings, QStringLiteral("K")); }),
              QStringLiteral("The table \"%1\" does not exist.").arg(settings.table));
    // The part before the dot is read as the database, and the fixture's table is found in it.
    settings.table = QStringLiteral("tolvane.") + table;  // database.table
    EXPECT_EQ(addKey(settings, QStringLiteral("K")), KeyOutcome::Added);
    // The failed delete and add left the planted row, and only the last add stored "K".
    EXPECT_EQ(stored(), (QStringList{"NoSuchColumn", "K"}));
}

TEST_F(MariaDbTest, WrongPasswordGivesTheServersMessageWithoutThePassword) {
    // The password holds braces and a semicolon. The message must keep the server's refusal and
    // lose every trace of the password.
    settings.connectionString = mariaDbConnection(QStringLiteral("{Wr0ng;Pass}"));
    const QString message = errorOf([&] { addKey(settings, QStringLiteral("K")); });
    EXPECT_TRUE(message.contains(QStringLiteral("Access denied"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Wr0ng"))) << message.toStdString();
}

TEST(MariaDbLenient, AnAddIsASuccessOnlyForAValueStoredUnchanged) {
    // User tolvane_lax's sessions start with sql_mode '' (scripts/test-services):
    // the server cuts an over-long value short with a warning and says OK.
    DirectDb db(mariaDbConnection());
    // This table is not cleared by a fixture, so the test empties it both before and after.
    db.exec(QStringLiteral("DELETE FROM lax_short"));
    KeyTableSettings settings;
    // This is the same connection as the checking session, but with the user whose sessions
    // truncate over-long values.
    settings.connectionString = mariaDbConnection().replace(QStringLiteral("UID=tolvane;"), QStringLiteral("UID=tolvane_lax;"));
    settings.table = QStringLiteral("lax_short");
    // The 128-character SHA-512 text does not fit in the column. The add must fail, and its
    // message must name the field, even though the server accepted the statement.
    const QString message = errorOf([&] { addKey(settings, QStringLiteral("K1")); });
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(message.contains(QStringLiteral("SerialKey"))) << message.toStdString();
    settings.hashed = false;
    // "0123456789FullVersion" (21 characters) is also too long, and no cut-down row may be left
    // behind.
    EXPECT_FALSE(errorOf([&] { addKey(settings, QStringLiteral("0123456789")); }).isEmpty());
    EXPECT_TRUE(db.column(QStringLiteral("SELECT SerialKey FROM lax_short")).isEmpty());
    // What fits is stored as ever.
    settings.idString.clear();
    // Without an id string the value is exactly the 10 characters, which fit, so the add is
    // reported as Added.
    EXPECT_EQ(addKey(settings, QStringLiteral("0123456789")), KeyOutcome::Added);
    EXPECT_EQ(db.column(QStringLiteral("SELECT SerialKey FROM lax_short")), QStringList{"0123456789"});
    db.exec(QStringLiteral("DELETE FROM lax_short"));
}

TEST(MariaDbCollation, AFieldThatFoldsCaseTakesKeysDifferingOnlyByCaseAsTheSame) {
    DirectDb db(mariaDbConnection());
    db.exec(QStringLiteral("DELETE FROM ci_keys"));
    KeyTableSettings settings;
    settings.connectionString = mariaDbConnection();
    settings.table = QStringLiteral("ci_keys");
    settings.hashed = false;
    // ci_keys' collation compares case- and accent-insensitively, so AlreadyExists comes from the
    // server's comparison on the find.
    EXPECT_EQ(addKey(settings, QStringLiteral("abc-1")), KeyOutcome::Added);
    // The server's comparison, not ours: what the README and help warn of.
    EXPECT_EQ(addKey(settings, QStringLiteral("ABC-1")), KeyOutcome::AlreadyExists);
    // An accented first letter is folded to the same value under this collation.
    EXPECT_EQ(addKey(settings, QString::fromUtf8("\xc3\xa1" "bc-1")), KeyOutcome::AlreadyExists);  // "ábc-1"
    db.exec(QStringLiteral("DELETE FROM ci_keys"));
}

namespace {

// A loopback port that accepts connections and never answers, as a paused
// server does (the system completes the handshake on its behalf).
class SilentServer {
public:
    // The zeroed address has port 0, so the system picks a free port; getsockname then reads back
    // which one it chose.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // EXPECT rather than ASSERT: a failed bind is reported, and the test still runs on.
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // accept is never called. The backlog of 8 lets the system finish the handshakes for the
        // client tries, and then nothing is ever sent.
        EXPECT_EQ(::listen(fd_, 8), 0);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    // Closing the listener also drops the connections still waiting in its backlog.
    ~SilentServer() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    // This is the port in host byte order, converted from the network order that getsockname fills
    // in.
    int port_ = 0;
};

}  // namespace

// Each of the three driver strings is pointed at the silent port. Each login must end with the
// operation's own "gave no answer" error in under 60 seconds.
TEST(ServerTimeouts, ASilentServerEndsTheLoginWithinAMinute) {
    const SilentServer server;
    // SQL Server itself cannot run here; FreeTDS's login is timed all the same.
    const QString freeTds = QStringLiteral("DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=%1;DATABASE=keys;UID=sa;PWD=Secr3t")
                                .arg(server.port());
    for (const QString& conn : {mariaDbConnection(), pgConnection(), freeTds}) {
        KeyTableSettings settings;
        // The test servers' port numbers are replaced by the silent port as text, so one loop
        // covers the MariaDB and PostgreSQL strings alike.
        settings.connectionString = QString(conn).replace(QString::number(TOLVANE_TEST_MARIADB_PORT), QString::number(server.port()))
                                        .replace(QString::number(TOLVANE_TEST_PG_PORT), QString::number(server.port()));
        // steady_clock is used so that wall-clock changes cannot distort the measured wait.
        const auto started = std::chrono::steady_clock::now();
        const QString message = errorOf([&] { addKey(settings, QStringLiteral("K")); });
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_LT(waited, std::chrono::seconds(60)) << conn.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("gave no answer"))) << message.toStdString();
    }
}

// The fixture's own session holds the write lock, so the add, on its own connection, blocks until
// the driver's read time-out ends it.
TEST_F(MariaDbTest, ALockedTableEndsTheStatementWithinAMinute) {
    // The script's MyISAM table, write-locked by another session: without a
    // time-out on the socket the add waited as long as the lock was held.
    db.exec(QStringLiteral("LOCK TABLES %1 WRITE").arg(bq(table)));
    const auto started = std::chrono::steady_clock::now();
    const QString message = errorOf([&] { addKey(settings, QStringLiteral("K")); });
    const auto waited = std::chrono::steady_clock::now() - started;
    // The lock is released right after timing, so the stored() check below and later tests are not
    // blocked by it.
    db.exec(QStringLiteral("UNLOCK TABLES"));
    EXPECT_LT(waited, std::chrono::seconds(60));
    EXPECT_TRUE(message.contains(QStringLiteral("gave no answer"))) << message.toStdString();
    // The timed-out insert must have left no row.
    EXPECT_TRUE(stored().isEmpty());
}
