// tolvane-cli sqlserver, as a user runs it, on SQLite files through ODBC.
#include <gtest/gtest.h>

#include "TestDatabases.h"
#include "digest/sha2.h"
#include "support/TestPaths.h"

using namespace tolvane::test;

namespace {

RunResult cli(const std::string& args) { return runCommand(shellQuote(cliPath()) + " sqlserver " + args); }

std::string q(const QString& s) { return shellQuote(s.toStdString()); }

}  // namespace

TEST(SqlServerCli, AddAndDeletePrintTheWindowsMessagesWithTheirExitCodes) {
    TempDir dir;
    // ".dsn" in the string: QODBC would take it for a file data source.
    const QString conn = sqliteConnection(dir / "keys.dsn.db");
    DirectDb(conn).exec(QStringLiteral("CREATE TABLE \"Key;s\" (\"Ser ial\" varchar(200))"));
    const std::string opts = "--connection " + q(conn) + " --table 'Key;s' --field 'Ser ial' --id 'Pro '";
    struct Step {
        std::string args;
        int status;
        const char* out;
    };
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
    EXPECT_EQ(DirectDb(conn).column(QStringLiteral("SELECT \"Ser ial\" FROM \"Key;s\"")), QStringList{"K-1Pro "});
}

TEST(SqlServerCli, ErrorsExitTwoWithoutShowingThePassword) {
    const RunResult missing = cli("add --connection '' K");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "Connection string missing!\n");
    EXPECT_EQ(cli("add K").status, 2);
    EXPECT_EQ(cli("rename --connection x K").status, 2);

    const RunResult down = cli("add --connection " + q(unreachableConnection()) + " K");
    EXPECT_EQ(down.status, 2);
    EXPECT_FALSE(down.err.empty());
    EXPECT_EQ(down.err.find(kPgPassword.toStdString()), std::string::npos) << down.err;
}

TEST(SqlServerCli, ConnectsThroughADataSourceName) {
    // A private driver manager set-up: the data source exists only here.
    TempDir dir;
    const auto db = dir / "dsn.db";
    // DontDLClose keeps the driver loaded, so leak reports can name it.
    writeFile(dir / "odbcinst.ini", "[SQLite3]\nDriver=" TOLVANE_SQLITE_ODBC_DRIVER "\nDontDLClose=1\n");
    writeFile(dir / "odbc.ini", "[TolvaneKeys]\nDriver=SQLite3\nDatabase=" + db.string() + "\n");
    DirectDb(sqliteConnection(db)).exec(QStringLiteral("CREATE TABLE Serials (SerialKey varchar(128))"));
    // The driver manager's data-source look-up leaves allocations in code it
    // has unloaded by exit, which leak checking cannot attribute or suppress;
    // in the sanitizer build the child skips leak checking (other errors still count).
    const std::string env = "ASAN_OPTIONS=detect_leaks=0 ODBCSYSINI=" + shellQuote(dir.path().string()) +
                            " ODBCINI=" + shellQuote((dir / "odbc.ini").string()) + " ";
    const RunResult r = runCommand(env + shellQuote(cliPath()) + " sqlserver add --connection 'DSN=TolvaneKeys' K-9");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DirectDb(sqliteConnection(db)).column(QStringLiteral("SELECT SerialKey FROM Serials")),
              QStringList{QString::fromStdString(SHA512String(u"K-9FullVersion"))});
}
