// tolvane-cli sqlserver, as a user runs it, on SQLite files through ODBC.
#include <gtest/gtest.h>

#include "TestDatabases.h"
#include "digest/sha2.h"
#include "support/TestPaths.h"

using namespace tolvane::test;

namespace {

// Runs the built tool's sqlserver command through the shell. args is pasted in as it is, so
// callers must quote each part themselves.
RunResult cli(const std::string& args) { return runCommand(shellQuote(cliPath()) + " sqlserver " + args); }

// Shell-quotes a QString for the command lines built in these tests.
std::string q(const QString& s) { return shellQuote(s.toStdString()); }

}  // namespace

TEST(SqlServerCli, AddAndDeletePrintTheWindowsMessagesWithTheirExitCodes) {
    TempDir dir;
    // ".dsn" in the string: not to be taken for a file data source.
    const QString conn = sqliteConnection(dir / "keys.dsn.db");
    // The table name holds a semicolon and the field name holds a blank, so every statement the
    // tool builds has to quote both.
    DirectDb(conn).exec(QStringLiteral("CREATE TABLE \"Key;s\" (\"Ser ial\" varchar(200))"));
    // The ID 'Pro ' ends in a blank, and the stored value is the key followed by the ID. The final
    // check shows this as "K-1Pro ".
    const std::string opts = "--connection " + q(conn) + " --table 'Key;s' --field 'Ser ial' --id 'Pro '";
    struct Step {
        std::string args;
        int status;
        const char* out;
    };
    // Trace: the first add stores the hashed value, and the second add finds it and exits 1. The
    // --plain add stores "K-1Pro ", which is a different value, so it succeeds. The first delete
    // removes the hashed row, and the second finds no hashed row and exits 1.
    const Step steps[] = {
        {"add " + opts + " K-1", 0, "Serial key successfully added!\n"},
        {"add " + opts + " K-1", 1, "Serial key already exists!\n"},
        {"add " + opts + " --plain K-1", 0, "Serial key successfully added!\n"},
        {"delete " + opts + " K-1", 0, "Serial key successfully deleted!\n"},
        {"delete " + opts + " K-1", 1, "Serial key not found!\n"},
    };
    for (const auto& s : steps) {
        const RunResult r = cli(s.args);
        EXPECT_EQ(r.status, s.status) << s.args << "\n" << r.err;
        EXPECT_EQ(r.out, s.out) << s.args;
    }
    // Only the plain row remains, since the hashed row was added and then deleted.
    EXPECT_EQ(DirectDb(conn).column(QStringLiteral("SELECT \"Ser ial\" FROM \"Key;s\"")), QStringList{"K-1Pro "});
}

// An empty --connection, no connection option at all, and the unknown action "rename" all exit
// with status 2.
TEST(SqlServerCli, ErrorsExitTwoWithoutShowingThePassword) {
    const RunResult missing = cli("add --connection '' K");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "Connection string missing!\n");
    EXPECT_EQ(cli("add K").status, 2);
    EXPECT_EQ(cli("rename --connection x K").status, 2);

    // The unreachable connection string carries kPgPassword. The error must be non-empty and must
    // still not show it.
    const RunResult down = cli("add --connection " + q(unreachableConnection()) + " K");
    EXPECT_EQ(down.status, 2);
    EXPECT_FALSE(down.err.empty());
    EXPECT_EQ(down.err.find(kPgPassword.toStdString()), std::string::npos) << down.err;

    // SQL Server cannot run here: FreeTDS's own refusal, once, and nothing
    // of any other layer on standard error.
    const RunResult tds =
        cli("add --connection 'DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1;DATABASE=keys;UID=sa;PWD=Secr3t' K");
    // The driver's refusal must appear, and the PWD value from the string must not.
    EXPECT_EQ(tds.status, 2);
    EXPECT_NE(tds.err.find("Unable to connect"), std::string::npos) << tds.err;
    EXPECT_EQ(tds.err.find("Secr3t"), std::string::npos) << tds.err;
    // Every non-empty line of standard error has to start with the driver's tag, so no other layer
    // adds a line of its own.
    for (const QString& line : QString::fromStdString(tds.err).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(QStringLiteral("[FreeTDS]"))) << tds.err;
}

TEST(SqlServerCli, ConnectsThroughADataSourceName) {
    // A private driver manager set-up: the data source exists only here.
    TempDir dir;
    // This file is the database that the data source names; the connection string never mentions
    // it.
    const auto db = dir / "dsn.db";
    // DontDLClose keeps the driver loaded, so leak reports can name it.
    writeFile(dir / "odbcinst.ini", "[SQLite3]\nDriver=" TOLVANE_SQLITE_ODBC_DRIVER "\nDontDLClose=1\n");
    // The data source TolvaneKeys uses the SQLite3 driver entry from odbcinst.ini and points at
    // the database file.
    writeFile(dir / "odbc.ini", "[TolvaneKeys]\nDriver=SQLite3\nDatabase=" + db.string() + "\n");
    DirectDb(sqliteConnection(db)).exec(QStringLiteral("CREATE TABLE Serials (SerialKey varchar(128))"));
    // The driver manager's data-source look-up leaves allocations in code it
    // has unloaded by exit, which leak checking cannot attribute or suppress;
    // in the sanitizer build the child skips leak checking (other errors still count).
    const std::string env = "ASAN_OPTIONS=detect_leaks=0 ODBCSYSINI=" + shellQuote(dir.path().string()) +
                            " ODBCINI=" + shellQuote((dir / "odbc.ini").string()) + " ";
    // ODBCSYSINI and ODBCINI send the driver manager to the two files in the temporary folder. The
    // connection string names only the DSN.
    const RunResult r = runCommand(env + shellQuote(cliPath()) + " sqlserver add --connection 'DSN=TolvaneKeys' K-9");
    EXPECT_EQ(r.status, 0) << r.err;
    // Without --plain the stored value is the SHA-512 string of the key followed by the default ID
    // "FullVersion".
    EXPECT_EQ(DirectDb(sqliteConnection(db)).column(QStringLiteral("SELECT SerialKey FROM Serials")),
              QStringList{QString::fromStdString(SHA512String(u"K-9FullVersion"))});
}

TEST(SqlServerCli, TakesTheConnectionStringFromAFileOrTheEnvironment) {
    TempDir dir;
    const auto dbFile = dir / "keys.db";
    const QString conn = sqliteConnection(dbFile);
    DirectDb(conn).exec(QStringLiteral("CREATE TABLE Serials (SerialKey varchar(128))"));
    // The file ends in CRLF. The add below succeeds, which shows the line end is not taken as part
    // of the connection string.
    writeFile(dir / "conn.txt", conn.toStdString() + "\r\n");
    const std::string file = shellQuote((dir / "conn.txt").string());

    RunResult r = cli("add --plain --connection-file " + file + " K-1");
    EXPECT_EQ(r.status, 0) << r.err;
    // Here the connection string comes only from the environment variable.
    r = runCommand("TOLVANE_CONNECTION=" + q(conn) + " " + shellQuote(cliPath()) + " sqlserver add --plain K-2");
    EXPECT_EQ(r.status, 0) << r.err;
    // What the command line gives wins over the environment.
    r = runCommand("TOLVANE_CONNECTION=" + q(conn) + " " + shellQuote(cliPath()) + " sqlserver add --connection '' K-3");
    // An explicitly empty --connection overrides the environment and gives the missing-string
    // error. The next check shows that K-3 was not stored.
    EXPECT_EQ(r.err, "Connection string missing!\n");
    EXPECT_EQ(DirectDb(conn).column(QStringLiteral("SELECT SerialKey FROM Serials")),
              (QStringList{"K-1FullVersion", "K-2FullVersion"}));

    // Giving both a connection file and a connection string is a usage error, with status 2.
    EXPECT_EQ(cli("add --connection-file " + file + " --connection " + q(conn) + " K").status, 2);
    // A connection file that does not exist gives status 1, and the message names the file.
    r = cli("add --connection-file " + shellQuote((dir / "none.txt").string()) + " K");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("none.txt"), std::string::npos) << r.err;
}

TEST(SqlServerCli, AConnectionFileThatIsAFifoDeviceOrFolderIsRefusedAtOnce) {
    TempDir dir;
    const auto fifo = dir / "conn.fifo";
    ASSERT_EQ(runCommand("mkfifo " + shellQuote(fifo.string())).status, 0);
    // Without the check the FIFO waits for a writer and /dev/zero reads without end.
    for (const std::string& path : {fifo.string(), std::string("/dev/zero"), dir.path().string()}) {
        // timeout 20 bounds each run. A refusal that did not come at once makes the run exit with
        // timeout's status, which fails the status check instead of hanging the test.
        const RunResult r = runCommand("timeout 20 " + shellQuote(cliPath()) + " sqlserver add --connection-file " +
                                       shellQuote(path) + " K");
        // The FIFO, the character device /dev/zero and the folder must each give status 1 and
        // "Cannot open file".
        EXPECT_EQ(r.status, 1) << path << "\n" << r.err;
        EXPECT_NE(r.err.find("Cannot open file"), std::string::npos) << r.err;
    }
}

TEST(SqlServerCli, AMissingFieldOrDatabaseFileIsAnErrorAndChangesNothing) {
    TempDir dir;
    const QString conn = sqliteConnection(dir / "keys.db");
    DirectDb(conn).exec(QStringLiteral("CREATE TABLE Serials (SerialKey varchar(128))"));
    DirectDb(conn).exec(QStringLiteral("INSERT INTO Serials VALUES ('NoSuchColumn')"));
    // SQLite reads a quoted name that names no column as a text literal:
    // without the check this deleted the row above.
    RunResult r = cli("delete --connection " + q(conn) + " --field NoSuchColumn --plain --id '' NoSuchColumn");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The table \"Serials\" has no field \"NoSuchColumn\".\n");
    // Read as a LIKE pattern, "Serial_" would match "Serials", yet the tool must still report the
    // table as missing.
    r = cli("add --connection " + q(conn) + " --table Serial_ K");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The table \"Serial_\" does not exist.\n");
    // Neither of the refused runs changed the table.
    EXPECT_EQ(DirectDb(conn).column(QStringLiteral("SELECT SerialKey FROM Serials")), QStringList{"NoSuchColumn"});
    // SQLite's own qualified names still reach it: right, and wrong.
    r = cli("add --plain --connection " + q(conn) + " --table main.Serials K");
    // The schema-qualified name main.Serials is accepted and stores the plain value
    // "KFullVersion".
    EXPECT_EQ(r.status, 0) << r.err;
    r = cli("add --connection " + q(conn) + " --table nosuchdb.Serials K");
    // An unknown schema gives status 2, the same status the other server errors above give, and
    // the message names the schema.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("nosuchdb"), std::string::npos) << r.err;
    EXPECT_EQ(DirectDb(conn).column(QStringLiteral("SELECT SerialKey FROM Serials")),
              (QStringList{"NoSuchColumn", "KFullVersion"}));

    // A database file that is not there is not made.
    for (const std::string& name : {(dir / "missing.db").string(), std::string("relative-missing.db")}) {
        // The run starts inside the temporary folder, so a relative name would be created there.
        // Both the absolute and the relative name must exit 1 and leave no file behind.
        r = runCommand("cd " + shellQuote(dir.path().string()) + " && " + shellQuote(cliPath()) +
                       " sqlserver add --connection " + q(sqliteConnection(name)) + " K");
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
        EXPECT_FALSE(std::filesystem::exists(dir / "relative-missing.db"));
    }
}

TEST(SqlServerCli, AMissingDatabaseFileIsNotCreatedThroughADataSourceEither) {
    TempDir dir;
    const auto db = dir / "absent.db";
    writeFile(dir / "odbcinst.ini", "[SQLite3]\nDriver=" TOLVANE_SQLITE_ODBC_DRIVER "\nDontDLClose=1\n");
    writeFile(dir / "odbc.ini", "[TolvaneKeys]\nDriver=SQLite3\nDatabase=" + db.string() + "\n");
    const std::string env = "ASAN_OPTIONS=detect_leaks=0 ODBCSYSINI=" + shellQuote(dir.path().string()) +
                            " ODBCINI=" + shellQuote((dir / "odbc.ini").string()) + " ";
    const RunResult r = runCommand(env + shellQuote(cliPath()) + " sqlserver add --connection 'DSN=TolvaneKeys' K-9");
    // Through a data source, the same existence check applies: status 1, and no file is made.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(db));
}

TEST(SqlServerCli, DeletesTheRealRowWhateverTheColumnsAreCalled) {
    // A column named like the row id hides it: deleting "by rowid" then
    // removed every row holding that column's value.
    struct Case {
        // The column list for CREATE TABLE. Its first word names the column that is set to 7 in
        // every inserted row.
        const char* columns;
        // Whether a row id is still reachable once the declared columns have hidden some of
        // SQLite's names for it.
        bool deletable;
    };
    // The first two cases leave at least one of rowid, oid and _rowid_ undeclared. The third
    // declares all three, so no real row id is left.
    const Case cases[] = {
        {"rowid INTEGER, SerialKey TEXT", true},
        {"rowid INTEGER, OID INTEGER, SerialKey TEXT", true},
        {"ROWID INTEGER, oid INTEGER, _rowid_ INTEGER, SerialKey TEXT", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const QString conn = sqliteConnection(dir / "keys.db");
        DirectDb db(conn);
        db.exec(QStringLiteral("CREATE TABLE Serials (%1)").arg(QString::fromUtf8(c.columns)));
        // The first column holds the same value, 7, in every row. A delete keyed on it would
        // therefore remove every row that has the key.
        const QString first = QString::fromUtf8(c.columns).section(u' ', 0, 0);
        // The inserts are A, B, A, so two rows share the key A.
        for (const char* key : {"A", "B", "A"})
            db.exec(QStringLiteral("INSERT INTO Serials (%1, SerialKey) VALUES (7, '%2')").arg(first, QString::fromUtf8(key)));
        // The key is plain A with an empty ID, so exactly one of the two A rows must go.
        const RunResult r = cli("delete --plain --id '' --connection " + q(conn) + " A");
        const QStringList left = db.column(QStringLiteral("SELECT SerialKey FROM Serials ORDER BY SerialKey"));
        if (c.deletable) {
            EXPECT_EQ(r.status, 0) << c.columns << r.err;
            EXPECT_EQ(left, (QStringList{"A", "B"})) << c.columns;
        } else {
            // When no row id is left, the tool exits 2, says nothing was deleted, and all three
            // rows remain.
            EXPECT_EQ(r.status, 2) << c.columns;
            EXPECT_NE(r.err.find("nothing was deleted"), std::string::npos) << r.err;
            EXPECT_EQ(left, (QStringList{"A", "A", "B"})) << c.columns;
        }
    }
}
