// create over an existing registration file, with a crash, a killed process
// or a failed write or sync at every write and sync it makes: the old file
// stays whole until the new one holds its first commit, then the new one
// holds its last commit; never a mix, never an empty or damaged file, and
// after a reported error no staging file is left behind. Files in memory,
// on a system that renames over an open file and on one that does not
// (Windows without POSIX semantics), where the old file is let go first.
#include "jet/check/Checker.h"
#include "jet/testing/FaultEnv.h"
#include "jet/testing/MemoryEnv.h"
#include "jet/file/RollbackJournal.h"
#include "jet/read/Database.h"
#include "jet/write/DatabaseWriter.h"
#include "platform/Error.h"
#include "regfile/NewRegFile.h"
#include "regfile/template/RegTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolvane::test {
namespace {

namespace file = jet::file;
using file::FaultEnv;
using file::MemoryEnv;

const std::filesystem::path kPath = "db/reg.mdb";

std::string digest(int n) {
    std::string s = std::to_string(n);
    return std::string(128 - s.size(), 'b') + s;
}

std::vector<std::string> rowsFrom(int from, int count) {
    std::vector<std::string> out;
    for (int i = from; i < from + count; ++i) out.push_back(digest(i));
    std::sort(out.begin(), out.end());
    return out;
}

void insert(jet::DatabaseWriter& db, int from, int count) {
    for (int i = from; i < from + count; ++i) db.table("Hash").insertRow({{"SerialHash", digest(i)}});
}

// The rows of the file (sorted), after our reader's open (which rolls back
// a journal left hot) and a whole-file check that finds nothing.
std::vector<std::string> soundRows(file::Env& env) {
    std::vector<std::string> rows;
    const jet::Database db = jet::Database::open(kPath.string(), jet::OpenMode::ReadOnly, env);
    const jet::Table t = db.table("Hash");
    std::size_t column = 0;
    while (t.columns()[column].name != "SerialHash") ++column;
    jet::RowCursor c = t.cursor();
    while (c.next()) rows.push_back(c.values()[column].asText());
    EXPECT_EQ(t.rowCount(), rows.size());
    for (const jet::check::Problem& p : jet::check::checkDatabase(kPath.string(), env).problems)
        ADD_FAILURE() << "check: " << p.line();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The old file: 500 rows.
std::string oldFile() {
    MemoryEnv disk;
    const auto bytes = regfile::registrationTemplateBytes();
    disk.store(kPath, std::string(bytes.begin(), bytes.end()));
    auto db = jet::DatabaseWriter::open(kPath, disk);
    insert(*db, 0, 500);
    db->close();
    return disk.contents(kPath);
}

// A create over it as the row loop runs one: 300 rows, the first commit
// (the new file takes the name), 300 more, close. Returns whether an
// error was raised.
bool replace(file::Env& env, std::filesystem::path& staging) {
    try {
        regfile::NewRegFile created(kPath, env);
        staging = created.staging();
        auto db = created.writeTemplate();
        insert(*db, 1000, 300);
        db->commit();
        created.place(*db);
        insert(*db, 1300, 300);
        db->close();
        return false;
    } catch (const Error&) {
        return true;
    }
}

constexpr MemoryEnv::OpenTargets kBothSystems[] = {MemoryEnv::OpenTargets::Replaced, MemoryEnv::OpenTargets::Refused};

std::string systemName(MemoryEnv::OpenTargets targets) {
    return targets == MemoryEnv::OpenTargets::Replaced ? "open files replaced" : "open files not replaced";
}

}  // namespace

TEST(ReplaceFaults, ACrashAtAnyWriteLeavesTheOldFileOrACommitOfTheNewOne) {
    const std::string old = oldFile();
    const auto oldRows = rowsFrom(0, 500), first = rowsFrom(1000, 300), all = rowsFrom(1000, 600);
    for (const auto targets : kBothSystems)
    for (const auto loses : {FaultEnv::ProcessKilled, FaultEnv::PowerLost}) {
        SCOPED_TRACE(systemName(targets));
        bool sawOld = false, sawFirst = false;
        int k = 1;
        for (;; ++k) {
            SCOPED_TRACE("crash at write " + std::to_string(k) + (loses == FaultEnv::PowerLost ? ", power cut" : ""));
            MemoryEnv disk(MemoryEnv::Preallocation::Supported, targets);
            disk.store(kPath, old);
            FaultEnv env(disk);
            env.arm({FaultEnv::Kind::CrashAtWrite, k});
            std::filesystem::path staging;
            replace(env, staging);
            if (!env.crashed()) break;
            env.restoreAfterCrash(loses);
            const auto now = soundRows(disk);
            ASSERT_TRUE(now == oldRows || now == first || now == all) << now.size() << " rows";
            sawOld |= now == oldRows;
            sawFirst |= now == first;
            // What the crash left beside it does not stand in the next create's way.
            ASSERT_FALSE(replace(disk, staging));
            EXPECT_EQ(soundRows(disk), all);
            EXPECT_FALSE(disk.exists(staging));
        }
        EXPECT_TRUE(sawOld && sawFirst);
        EXPECT_GT(k, 20);
    }
}

TEST(ReplaceFaults, AFailedWriteOrSyncKeepsTheOldFileWholeOrTheNewOnesLastCommit) {
    const std::string old = oldFile();
    const auto oldRows = rowsFrom(0, 500), first = rowsFrom(1000, 300), all = rowsFrom(1000, 600);
    for (const auto targets : kBothSystems)
    for (const auto kind : {FaultEnv::Kind::FailWrite, FaultEnv::Kind::FailSync}) {
        SCOPED_TRACE(systemName(targets));
        for (int k = 1;; ++k) {
            SCOPED_TRACE((kind == FaultEnv::Kind::FailWrite ? "write " : "sync ") + std::to_string(k) + " fails");
            MemoryEnv disk(MemoryEnv::Preallocation::Supported, targets);
            disk.store(kPath, old);
            FaultEnv env(disk);
            env.arm({kind, k, ENOSPC});
            std::filesystem::path staging;
            const bool failed = replace(env, staging);
            if (!env.fired()) {
                EXPECT_FALSE(failed);
                EXPECT_EQ(soundRows(disk), all);
                break;
            }
            const auto now = soundRows(disk);
            if (!failed) {
                EXPECT_EQ(now, all);  // a failure the store got past lost nothing
            } else {
                // Before the new file took the name, the old one exactly as it was.
                EXPECT_TRUE(now == oldRows ? disk.contents(kPath) == old : now == first || now == all)
                    << now.size() << " rows";
            }
            EXPECT_FALSE(disk.exists(staging));
            EXPECT_FALSE(disk.exists(file::journalPathFor(kPath)));
        }
    }
}

TEST(ReplaceFaults, AFileHeldByAWriterIsNotTakenOverAndStaysAsItWas) {
    MemoryEnv disk;
    disk.store(kPath, oldFile());
    auto writer = jet::DatabaseWriter::open(kPath, disk);
    insert(*writer, 2000, 10);  // a transaction under way
    EXPECT_THROW(regfile::NewRegFile(kPath, disk), regfile::OldFileBusy);
    writer->close();
    EXPECT_EQ(soundRows(disk).size(), 510u);
}

// A reader of ours holding the old file open (a window showing it, say): a
// system that renames over open files replaces it under the reader, who goes
// on reading the old one; another refuses, and the create fails leaving the
// old file exactly as it was and nothing beside it.
TEST(ReplaceFaults, AnOldFileHeldOpenIsReplacedWhereTheSystemAllowsItAndKeptWhereNot) {
    const std::string old = oldFile();
    for (const auto targets : kBothSystems) {
        SCOPED_TRACE(systemName(targets));
        const bool refused = targets == MemoryEnv::OpenTargets::Refused;
        MemoryEnv disk(MemoryEnv::Preallocation::Supported, targets);
        disk.store(kPath, old);
        std::filesystem::path staging;
        {
            std::unique_ptr<file::File> reader;
            ASSERT_EQ(disk.open(kPath, file::OpenMode::Read, reader), 0);
            EXPECT_EQ(replace(disk, staging), refused);
            EXPECT_EQ(disk.contents(kPath) == old, refused);
            std::string held(old.size() + 1, '\0');
            std::size_t got = 0;
            ASSERT_EQ(reader->read(0, held.data(), held.size(), got), 0);
            EXPECT_EQ(held.substr(0, got), old);
            EXPECT_FALSE(disk.exists(staging));
            EXPECT_FALSE(disk.exists(file::journalPathFor(kPath)));
        }
        // Once nobody holds it, it is replaced on either system.
        ASSERT_FALSE(replace(disk, staging));
        EXPECT_EQ(soundRows(disk), rowsFrom(1000, 600));
        EXPECT_FALSE(disk.exists(staging));
    }
}

}  // namespace tolvane::test
