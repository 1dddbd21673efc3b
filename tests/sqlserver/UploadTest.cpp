// The bulk upload of a key list into key tables on the loopback PostgreSQL
// and MariaDB servers and in SQLite files, through their ODBC drivers.
#include <gtest/gtest.h>

#include <QSet>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <thread>

#include "ServerTables.h"
#include "TestDatabases.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "keylist/SqlScript.h"
#include "platform/Error.h"
#include "platform/OdbcTableCheck.h"
#include "sqlserver/KeyUpload.h"
#include "support/TestPaths.h"

using namespace tolvane::test;
using namespace tolvane::sqlserver;
using tolvane::keylist::KeyGrid;

namespace {

// A front that keeps what it was told and can stop the run at a given call.
struct RecordingFront : tolvane::platform::BulkFront {
    // The upload never asks a question, so any call to confirm fails the test.
    bool confirm(const QString&, const QString&, tolvane::platform::MsgResult) override {
        ADD_FAILURE() << "the upload asks nothing";
        return false;
    }
    void tell(const QString& text, const QString&, tolvane::platform::MsgIcon) override {
        // The flag reflects only the latest message, so a later message other than the warning
        // clears it again.
        foldsCase = text == kFoldsCaseWarning;
    }
    void begin(const tolvane::platform::BulkRunTexts& texts, std::int64_t rows) override {
        // toStore keeps the row count the upload announces when it begins.
        EXPECT_EQ(texts.caption, kUploadCaption);
        toStore = rows;
    }
    bool advance(std::int64_t stored) override {
        ++calls;
        last = stored;
        // Returning false at call number stopAtCall asks the upload to stop. calls starts counting
        // at 1, so the default of -1 never stops it.
        return calls != stopAtCall;
    }
    void end() override { ended = true; }
    bool foldsCase = false, ended = false;
    std::int64_t toStore = -1, last = -1;
    int calls = 0, stopAtCall = -1;
};

// A key list of the test's own, loaded as the program's import loads it.
KeyGrid gridOf(const TempDir& dir, const std::string& lines) {
    writeFile(dir / "keys.txt", lines);
    KeyGrid grid;
    // The key list is written to keys.txt in the folder and read through the same import the
    // program uses.
    tolvane::keylist::loadKeyFile(grid, QString::fromStdString((dir / "keys.txt").string()));
    return grid;
}

// The script values of every data row, in grid order: what the table must hold.
QStringList scriptValues(const KeyGrid& grid, const KeyTableSettings& s) {
    tolvane::keylist::SqlScriptOptions options;
    options.idString = s.idString;
    options.hashed = s.hashed;
    QStringList out;
    // Row 0 is skipped, so a grid of N rows gives N-1 values. kOddKeys gives four values, matching
    // the stored count of 4 checked below.
    for (int row = 1; row < grid.RowCount(); ++row) out << tolvane::keylist::sqlScriptValue(grid.RowText(row), options);
    return out;
}

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

// The tests' PostgreSQL server, every process of it stopped (SIGSTOP) until
// resumed or destroyed: its sockets stay open and the system still takes
// their data, but nothing answers.
class PausedPostgres {
public:
    void pause() {
        // The first field of postmaster.pid is the postmaster's process id. The file's folder is
        // named after the test server's port.
        std::ifstream pidFile("/tmp/tolvane-pg-" + std::to_string(TOLVANE_TEST_PG_PORT) + "/postmaster.pid");
        pid_t postmaster = 0;
        ASSERT_TRUE(pidFile >> postmaster) << "the test server's postmaster.pid";
        stopped_.push_back(postmaster);
        // Every /proc entry is tried. Entries that are not processes have no stat file, so the
        // read fails and the entry is passed over.
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string pid, name, state;
            pid_t parent = 0;
            // "pid (name) state ppid": the names of PostgreSQL's processes hold no blank.
            if (stat >> pid >> name >> state >> parent && parent == postmaster) stopped_.push_back(std::stoi(pid));
        }
        // The postmaster and all of its children are stopped together, so no process is left to
        // answer.
        for (pid_t p : stopped_) ::kill(p, SIGSTOP);
    }
    void resume() {
        for (pid_t p : stopped_) ::kill(p, SIGCONT);
        stopped_.clear();
    }
    // The destructor resumes the server, so a test that fails midway does not leave it stopped.
    ~PausedPostgres() { resume(); }

private:
    std::vector<pid_t> stopped_;
};

// Four lines hold a semicolon, single and double quotes, a backslash and non-ASCII bytes. The last
// line repeats the first.
const std::string kOddKeys = "AB-12;x'y\nC\\D;E\"F\nK\xc3\xa4-1;2\nAB-12;x'y\n";

}  // namespace

TEST_F(PostgresTest, UploadStoresTheScriptValueOfEveryRowHashedAndPlain) {
    TempDir dir;
    const KeyGrid grid = gridOf(dir, kOddKeys);
    for (bool hashed : {true, false}) {
        // The table is emptied on each pass, so the stored list holds only that pass's rows.
        db.exec(QStringLiteral("DELETE FROM \"%1\"").arg(table));
        UploadSettings up{settings};
        up.table.hashed = hashed;
        // The ID string has leading and trailing blanks, a double quote and a backslash, so every
        // value carries characters that need quoting.
        up.table.idString = QStringLiteral(" Pro\"\\ ");
        RecordingFront front;
        const UploadResult r = uploadKeys(grid, up, front);
        EXPECT_EQ(r.outcome, UploadOutcome::Done) << r.error.toStdString();
        // All four rows are stored, the repeated one included, because this table has no unique
        // constraint.
        EXPECT_EQ(r.stored, 4);
        EXPECT_EQ(stored(), scriptValues(grid, up.table)) << hashed;
    }
}

// A batch goes to PostgreSQL as one text of its values joined by a character
// none of them holds; the ID string here puts the usual ones in every value,
// up to all of them (then the values go as an array literal), and a lone
// empty value would split into no row at all.
TEST_F(PostgresTest, PlainValuesHoldingAnySeparatorAreStoredExactly) {
    TempDir dir;
    const KeyGrid odd = gridOf(dir, kOddKeys);
    KeyGrid empty;
    // Two rows give one data row, which is empty. With an empty ID string its value is the empty
    // string.
    empty.SetRowCount(2);
    const struct {
        const KeyGrid* grid;
        QString idString;
    } cases[] = {
        {&odd, QStringLiteral(",")},
        {&odd, QStringLiteral(",\n\t|")},
        {&odd, QStringLiteral(",\n\t|\x1f\x1e~{\"\\}")},
        {&empty, QString()},
    };
    for (const auto& c : cases) {
        db.exec(QStringLiteral("DELETE FROM \"%1\"").arg(table));
        UploadSettings up{settings};
        up.table.hashed = false;
        up.table.idString = c.idString;
        RecordingFront front;
        const UploadResult r = uploadKeys(*c.grid, up, front);
        EXPECT_EQ(r.outcome, UploadOutcome::Done) << r.error.toStdString();
        EXPECT_EQ(stored(), scriptValues(*c.grid, up.table)) << c.idString.toStdString();
    }
}

TEST_F(PostgresTest, APausedServerEndsTheUploadWithinAMinuteKeepingWhatWasCommitted) {
    TempDir dir;
    std::string lines;
    // 20000 rows need several batches, so some remain after the pause.
    for (int i = 0; i < 20000; ++i) lines += "P" + std::to_string(i) + "\n";
    const KeyGrid grid = gridOf(dir, lines);
    PausedPostgres server;
    struct PausingFront : RecordingFront {
        bool advance(std::int64_t stored) override {
            // The server is paused at the first progress report. Later batches then meet a server
            // that takes their data but never answers.
            if (calls == 0) server->pause();
            return RecordingFront::advance(stored);
        }
        PausedPostgres* server = nullptr;
    } front;
    front.server = &server;
    const auto started = std::chrono::steady_clock::now();
    const UploadResult r = uploadKeys(grid, UploadSettings{settings}, front);
    const auto waited = std::chrono::steady_clock::now() - started;
    // The server is resumed before the checks below, because stored() queries the same server.
    server.resume();
    // The upload must give up on its own in less than a minute.
    EXPECT_LT(waited, std::chrono::seconds(60));
    EXPECT_EQ(r.outcome, UploadOutcome::Failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("gave no answer"))) << r.error.toStdString();
    EXPECT_TRUE(front.ended);
    // What was committed before the pause, and only that, is there and counted.
    EXPECT_EQ(r.stored, stored().size());
    // The stored rows must be exactly the first r.stored script values, in grid order.
    EXPECT_EQ(stored(), scriptValues(grid, settings).mid(0, int(r.stored)));
}

TEST_F(PostgresTest, SkipExistingAddsOnlyValuesNotThereYetAndEachOnce) {
    TempDir dir;
    const KeyGrid grid = gridOf(dir, kOddKeys);
    settings.hashed = false;
    const QStringList values = scriptValues(grid, settings);
    // The third data row is added first, so the upload finds its value already there.
    EXPECT_EQ(addKey(settings, grid.RowText(3)), tolvane::sqlserver::KeyOutcome::Added);
    // The second member turns on skipping of existing values.
    UploadSettings up{settings, true};
    RecordingFront front;
    const UploadResult r = uploadKeys(grid, up, front);
    EXPECT_EQ(r.outcome, UploadOutcome::Done);
    // Of four rows, one value is already stored and the fourth row repeats the first, so 2 are
    // stored and 2 are skipped.
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.skipped, 2);  // the row already there, and the repeated first row
    // The table must hold each distinct value exactly once.
    EXPECT_EQ(sorted(stored()), sorted(QStringList(QSet<QString>(values.begin(), values.end()).values())));
    EXPECT_EQ(uploadMessage(r),
              QStringLiteral("Upload complete: the table received 2 rows. 2 rows were left out: their value was there already."));
}

TEST_F(PostgresTest, AFailedBatchLeavesNothingOfItAndTheMessageSaysWhatWasReceived) {
    TempDir dir;
    std::string lines;
    for (int i = 0; i < 3000; ++i) lines += "K" + std::to_string(i) + "\n";
    const KeyGrid grid = gridOf(dir, lines);
    // The unique index makes the last row, K2999, collide with the copy added before the upload.
    db.exec(QStringLiteral("CREATE UNIQUE INDEX ON \"%1\" (\"SerialKey\")").arg(table));
    settings.hashed = false;
    EXPECT_EQ(addKey(settings, QStringLiteral("K2999")), tolvane::sqlserver::KeyOutcome::Added);
    RecordingFront front;
    const UploadResult r = uploadKeys(grid, UploadSettings{settings}, front);
    EXPECT_EQ(r.outcome, UploadOutcome::Failed);
    EXPECT_EQ(r.stored, 0);  // all in one batch of less than a second: rolled back whole
    EXPECT_TRUE(r.error.contains(QStringLiteral("duplicate"))) << r.error.toStdString();
    // The message ends with the count of rows received, 0 here.
    EXPECT_TRUE(uploadMessage(r).endsWith(QStringLiteral("Upload stopped: the table received 0 rows.")));
    // Only the row added before the upload is left.
    EXPECT_EQ(stored(), QStringList{"K2999FullVersion"});
}

// A reference table is filled with the MySQL script's own INSERT lines, and the upload's table
// must end up byte-identical to it.
TEST_F(MariaDbTest, UploadFillsTheTableAsOurMySqlScriptDoes) {
    TempDir dir;
    const KeyGrid grid = gridOf(dir, kOddKeys);
    for (bool hashed : {true, false}) {
        tolvane::keylist::SqlScriptOptions options;
        options.dialect = tolvane::keylist::SqlDialect::MySql;
        options.tableName = table + QStringLiteral("_script");
        options.hashed = hashed;
        // The default field name is used, and makeScriptTable drops any earlier table of that name
        // first.
        makeScriptTable(options.tableName, options.tableField);
        for (int row = 1; row < grid.RowCount(); ++row)
            db.exec(tolvane::keylist::sqlInsertLine(options, tolvane::keylist::sqlScriptValue(grid.RowText(row), options)));
        db.exec(QStringLiteral("DELETE FROM %1").arg(bq(table)));
        UploadSettings up{settings};
        up.table.hashed = hashed;
        RecordingFront front;
        const UploadResult r = uploadKeys(grid, up, front);
        EXPECT_EQ(r.outcome, UploadOutcome::Done) << r.error.toStdString();
        // The values are compared as HEX, so a difference that collation or trailing blanks would
        // hide still shows.
        EXPECT_EQ(storedHex(), db.column(QStringLiteral("SELECT HEX(SerialKey) FROM %1 ORDER BY ID").arg(bq(options.tableName))));
        // The reference table is dropped on each pass, because TearDown drops only the test's own
        // table.
        db.exec(QStringLiteral("DROP TABLE %1").arg(bq(options.tableName)));
    }
}

TEST(MariaDbUpload, AValueTooLongForTheFieldIsRefusedBeforeAnyRowGoesIn) {
    // Non-strict session and a MyISAM table, which cannot roll back.
    TempDir dir;
    DirectDb db(mariaDbConnection());
    db.exec(QStringLiteral("DELETE FROM lax_short"));
    UploadSettings up;
    // The same server is reached with user tolvane_lax in place of tolvane, and with the table
    // lax_short.
    up.table.connectionString = mariaDbConnection().replace(QStringLiteral("UID=tolvane;"), QStringLiteral("UID=tolvane_lax;"));
    up.table.table = QStringLiteral("lax_short");
    up.table.hashed = false;
    up.table.idString.clear();
    RecordingFront front;
    // With no hashing and an empty ID, "K2345678901" goes in as it stands and does not fit. K1
    // would fit, yet nothing is stored, so the check comes before any insert.
    const QString message = errorOf([&] { uploadKeys(gridOf(dir, "K1\nK2345678901\n"), up, front); });
    EXPECT_TRUE(message.contains(QStringLiteral("does not fit"))) << message.toStdString();
    EXPECT_TRUE(db.column(QStringLiteral("SELECT SerialKey FROM lax_short")).isEmpty());
}

TEST(MariaDbUpload, WarnsWhenTheFieldsCollationFoldsCase) {
    TempDir dir;
    DirectDb db(mariaDbConnection());
    db.exec(QStringLiteral("DELETE FROM ci_keys"));
    // ci_keys must trigger the case-folding warning, and lax_short must not.
    for (const char* t : {"ci_keys", "lax_short"}) {
        UploadSettings up;
        up.table.connectionString = mariaDbConnection();
        up.table.table = QString::fromUtf8(t);
        up.table.hashed = false;
        up.table.idString.clear();
        RecordingFront front;
        uploadKeys(gridOf(dir, "K1\n"), up, front);
        EXPECT_EQ(front.foldsCase, QString::fromUtf8(t) == QStringLiteral("ci_keys")) << t;
    }
    // The rows the uploads left are removed, because these tables are shared beyond this test.
    db.exec(QStringLiteral("DELETE FROM ci_keys"));
    db.exec(QStringLiteral("DELETE FROM lax_short"));
}

TEST(SqliteUpload, ACancelKeepsTheRowsStoredSoFarAndSaysHowMany) {
    TempDir dir;
    const QString conn = sqliteConnection(dir / "keys.db");
    // A declared rowid column hides SQLite's own row id of that name.
    DirectDb(conn).exec(QStringLiteral("CREATE TABLE Serials (rowid INTEGER, SerialKey VARCHAR(128))"));
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += "K" + std::to_string(i) + "\n";
    UploadSettings up;
    up.table.connectionString = conn;
    RecordingFront front;
    // The upload is stopped at the second progress call, after at least one batch has been stored.
    front.stopAtCall = 2;
    const UploadResult r = uploadKeys(gridOf(dir, lines), up, front);
    EXPECT_EQ(r.outcome, UploadOutcome::Cancelled);
    EXPECT_TRUE(front.ended);
    EXPECT_GT(r.stored, 0);
    EXPECT_LT(r.stored, 5000);
    // The number of rows in the table must equal the count the result reports.
    EXPECT_EQ(DirectDb(conn).column(QStringLiteral("SELECT COUNT(*) FROM Serials")), QStringList{QString::number(r.stored)});
    EXPECT_EQ(uploadMessage(r), QStringLiteral("Upload cancelled: the table received %1 rows.").arg(r.stored));
}

TEST(UploadCli, AKilledUploadRerunWithSkipExistingCompletesTheTableExactly) {
    TempDir dir;
    DirectDb db(pgConnection());
    db.exec(QStringLiteral("DROP TABLE IF EXISTS killed_upload"));
    db.exec(QStringLiteral("CREATE TABLE killed_upload (id serial PRIMARY KEY, \"SerialKey\" varchar(128))"));
    const std::string keys = (dir / "keys.txt").string();
    // The tool's own keygen writes 400000 keys, so the upload runs long enough to be killed
    // midway.
    ASSERT_EQ(runCommand(shellQuote(cliPath()) + " keygen 400000 --groups 3 --length 5 -o " + shellQuote(keys)).status, 0);
    writeFile(dir / "conn", pgConnection().toStdString() + "\n");
    const std::string upload = shellQuote(cliPath()) + " sqlserver upload --connection-file " +
                               shellQuote((dir / "conn").string()) + " --table killed_upload " + shellQuote(keys);
    // Killed once the first batch is in, and again mid-way, before its end.
    const RunResult started = runCommand("( " + upload + " >/dev/null 2>&1 & echo $! )");
    const std::string pid = started.out.substr(0, started.out.find('\n'));
    int count = 0;
    // The table is polled every 50 ms, at most 600 times or about 30 seconds, until the first rows
    // appear.
    for (int i = 0; i < 600 && count == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        count = db.column(QStringLiteral("SELECT COUNT(*) FROM killed_upload")).value(0).toInt();
    }
    // SIGKILL ends the upload with no chance to clean up, and the batches committed so far stay in
    // the table.
    runCommand("kill -9 " + pid);
    count = db.column(QStringLiteral("SELECT COUNT(*) FROM killed_upload")).value(0).toInt();
    ASSERT_GT(count, 0);
    // This confirms the kill came before the upload finished.
    ASSERT_LT(count, 400000) << "the upload ended before it could be killed";

    const RunResult rerun = runCommand(upload + " --skip-existing");
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    // For example, if 50000 rows were in, the rerun reports 350000 received and 50000 left out.
    EXPECT_EQ(rerun.out, "Upload complete: the table received " + std::to_string(400000 - count) + " rows. " +
                             std::to_string(count) + " rows were left out: their value was there already.\n");
    // column() returns only the first column, so this checks the total count. The next check
    // covers the distinct count.
    EXPECT_EQ(db.column(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"SerialKey\") FROM killed_upload")),
              QStringList{"400000"});
    EXPECT_EQ(db.column(QStringLiteral("SELECT COUNT(DISTINCT \"SerialKey\") FROM killed_upload")), QStringList{"400000"});
    db.exec(QStringLiteral("DROP TABLE killed_upload"));
}
