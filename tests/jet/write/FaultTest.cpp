// Create, append, add and delete interrupted at every write and sync they
// make: after a crash (a killed process or a power cut) the next open rolls
// the file back, and the consistency check finds it sound with exactly the
// rows of the last commit; after a failed write or sync the operation
// reports it, and the check finds the file sound with the rows of the last
// commit (or, where the store got past the failure, every row).
//
// The files live in memory (MemoryEnv): each loop opens, locks, journals,
// syncs and re-reads a file some thousand times, which the system's files
// (proven by their own tests) would only slow down, under Wine by minutes.
#include "platform/Error.h"
#include "jet/read/Database.h"
#include "jet/check/Checker.h"
#include "jet/testing/FaultEnv.h"
#include "jet/testing/MemoryEnv.h"
#include "jet/file/RollbackJournal.h"
#include "jet/write/DatabaseCreator.h"
#include "regfile/template/RegistrationSchema.h"
#include "jet/write/DatabaseWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tolvane;
using namespace tolvane::jet;
using file::FaultEnv;
using file::MemoryEnv;

namespace {

std::string digest(int n) {
    std::string s = std::to_string(n);
    return std::string(128 - s.size(), 'a') + s;
}

// The rows our reader finds (sorted), after checking with it that the
// stored count is the number of rows a scan finds and that every index
// names exactly the rows of the scan. Its open rolls back what a crash left.
std::vector<std::string> scannedRows(const std::filesystem::path& path, file::Env& env) {
    const Database db = Database::open(path.string(), OpenMode::ReadOnly, env);
    const Table t = db.table("Hash");
    std::vector<std::string> rows;
    std::vector<RowLocation> at;
    std::size_t column = 0;
    while (t.columns()[column].name != "SerialHash") ++column;
    RowCursor c = t.cursor();
    while (c.next()) {
        rows.push_back(c.values()[column].asText());
        at.push_back(c.location());
    }
    EXPECT_EQ(t.rowCount(), rows.size());
    EXPECT_EQ(t.countRows(), rows.size());
    std::sort(at.begin(), at.end());
    for (const Index& x : t.indexes()) {
        std::vector<RowLocation> indexed;
        IndexWalk w = t.walkIndex(x.name);
        while (w.next()) indexed.push_back(w.entry().location());
        std::sort(indexed.begin(), indexed.end());
        EXPECT_EQ(indexed, at) << "index " << x.name;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows of a file that the whole-file consistency check finds sound
// (pages, usage maps, counts, index trees), checked after our reader's open.
std::vector<std::string> consistentRows(const std::filesystem::path& path, file::Env& env) {
    std::vector<std::string> rows = scannedRows(path, env);
    for (const check::Problem& p : check::checkDatabase(path.string(), env).problems) ADD_FAILURE() << "check: " << p.line();
    return rows;
}

// One operation on a registration file. `committed` is called after each
// commit that returned, with the rows the file then holds (sorted).
struct Operation {
    const char* name;
    int rowsBefore;  // rows of the file it starts from
    std::function<void(DatabaseWriter&, std::vector<std::string>& rows, const std::function<void()>& committed)> run;
};

void insertRows(DatabaseWriter& db, std::vector<std::string>& rows, int from, int count) {
    auto& t = db.table("Hash");
    for (int i = from; i < from + count; ++i) {
        t.insertRow({{"SerialHash", digest(i)}});
        rows.push_back(digest(i));
    }
}

const std::vector<Operation>& operations() {
    static const std::vector<Operation> ops = {
        {"create", 0,
         [](DatabaseWriter& db, std::vector<std::string>& rows, const std::function<void()>& committed) {
             // A long run commits part-way, as the registration-file writer does.
             insertRows(db, rows, 0, 400);
             db.commit();
             committed();
             insertRows(db, rows, 400, 400);
         }},
        {"append", 600,
         [](DatabaseWriter& db, std::vector<std::string>& rows, const std::function<void()>& committed) {
             insertRows(db, rows, 1000, 300);
             db.commit();
             committed();
             insertRows(db, rows, 1300, 300);
         }},
        {"add", 600,
         [](DatabaseWriter& db, std::vector<std::string>& rows, const std::function<void()>&) {
             auto& t = db.table("Hash");
             ASSERT_FALSE(t.rows().findFirst("SerialHash", Value::text(digest(5000))));
             insertRows(db, rows, 5000, 1);
         }},
        {"delete", 600,
         [](DatabaseWriter& db, std::vector<std::string>& rows, const std::function<void()>&) {
             auto& t = db.table("Hash");
             const auto at = t.rows().findFirst("SerialHash", Value::text(digest(300)));
             ASSERT_TRUE(at);
             t.deleteRow(*at);
             rows.erase(std::find(rows.begin(), rows.end(), digest(300)));
         }},
    };
    return ops;
}

const std::filesystem::path kPath = "db/reg.mdb";

// The starting file of an operation.
std::string startingFile(int rows) {
    MemoryEnv disk;
    const auto bytes = tolvane::regfile::newRegistrationDatabase();
    disk.store(kPath, std::string(bytes.begin(), bytes.end()));
    auto db = DatabaseWriter::open(kPath, disk);
    for (int i = 0; i < rows; ++i) db->table("Hash").insertRow({{"SerialHash", digest(i)}});
    db->close();
    return disk.contents(kPath);
}

std::vector<std::string> startingRows(int rows) {
    std::vector<std::string> out;
    for (int i = 0; i < rows; ++i) out.push_back(digest(i));
    std::sort(out.begin(), out.end());
    return out;
}

struct Outcome {
    bool faultFired = false;
    bool errorReported = false;
    std::vector<std::string> lastCommit;  // rows of the last commit that returned before any fault
    std::vector<std::string> reported;    // rows of every insert/delete that returned
};

Outcome runWithFault(const Operation& op, FaultEnv& env, const std::filesystem::path& path, FaultEnv::Fault fault) {
    Outcome out;
    out.lastCommit = startingRows(op.rowsBefore);
    std::vector<std::string> rows(out.lastCommit);
    env.arm(fault);
    const auto committed = [&] {
        if (!env.fired()) {
            out.lastCommit = rows;
            std::sort(out.lastCommit.begin(), out.lastCommit.end());
        }
    };
    try {
        auto db = DatabaseWriter::open(path, env);
        op.run(*db, rows, committed);
        db->close();
        committed();
    } catch (const Error&) {
        out.errorReported = true;
    }
    out.faultFired = env.fired();
    out.reported = rows;
    std::sort(out.reported.begin(), out.reported.end());
    return out;
}

}  // namespace

// Also where the file system cannot reserve space, so the file grows by
// writes of zeros (Wine's files, some network shares): after a power cut,
// the stricter of the two crashes.
TEST(Faults, ACrashAtAnyWriteLeavesExactlyTheRowsOfTheLastCommit) {
    for (const Operation& op : operations()) {
        const std::string start = startingFile(op.rowsBefore);
        for (const auto& [loses, space] : {std::pair{FaultEnv::ProcessKilled, MemoryEnv::Preallocation::Supported},
                                          std::pair{FaultEnv::PowerLost, MemoryEnv::Preallocation::Supported},
                                          std::pair{FaultEnv::PowerLost, MemoryEnv::Preallocation::Refused}}) {
            int k = 1;
            for (;; ++k) {
                SCOPED_TRACE(std::string(op.name) + ", crash at write " + std::to_string(k) +
                             (loses == FaultEnv::PowerLost ? ", power cut" : ", process killed") +
                             (space == MemoryEnv::Preallocation::Refused ? ", no preallocation" : ""));
                MemoryEnv disk(space);
                disk.store(kPath, start);
                FaultEnv env(disk);
                const Outcome o = runWithFault(op, env, kPath, {FaultEnv::Kind::CrashAtWrite, k});
                if (!o.faultFired) {
                    EXPECT_EQ(consistentRows(kPath, disk), o.reported);
                    break;
                }
                env.restoreAfterCrash(loses);
                ASSERT_EQ(consistentRows(kPath, disk), o.lastCommit);
                EXPECT_FALSE(disk.exists(file::journalPathFor(kPath)));
                EXPECT_EQ(disk.contents(kPath).size() % 4096, 0u);
            }
            EXPECT_GT(k, 5) << op.name;
        }
    }
}

TEST(Faults, AFailedWriteOrSyncIsReportedAndLosesOnlyUnreportedRows) {
    for (const Operation& op : operations()) {
        const std::string start = startingFile(op.rowsBefore);
        for (const auto kind : {FaultEnv::Kind::FailWrite, FaultEnv::Kind::FailSync}) {
            for (int k = 1;; ++k) {
                SCOPED_TRACE(std::string(op.name) + (kind == FaultEnv::Kind::FailWrite ? ", write " : ", sync ") +
                             std::to_string(k) + " fails");
                MemoryEnv disk;
                disk.store(kPath, start);
                FaultEnv env(disk);
                const Outcome o = runWithFault(op, env, kPath, {kind, k, ENOSPC});
                const auto now = consistentRows(kPath, disk);
                if (!o.faultFired) {
                    EXPECT_EQ(now, o.reported);
                    break;
                }
                if (!o.errorReported) {
                    // A failure the store got past (a smaller reservation
                    // after a large one failed) must have lost nothing.
                    EXPECT_EQ(now, o.reported);
                } else if (kind == FaultEnv::Kind::FailSync && now == o.reported) {
                    // The folder's sync after the journal's removal: the
                    // commit is in the file but may not be durable, so it is
                    // reported as failed all the same.
                } else {
                    // The store went back to its last commit.
                    EXPECT_EQ(now, o.lastCommit) << now.size() << " rows";
                }
                EXPECT_FALSE(disk.exists(file::journalPathFor(kPath)));
            }
        }
    }
}
