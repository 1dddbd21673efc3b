// The rollback journal: a commit interrupted at any write, by a killed
// process or a power cut, leaves after recovery either the database before
// it or the one after it, never a mix; a torn journal is recognised.
#include "jet/file/FaultEnv.h"
#include "jet/file/FileLock.h"
#include "jet/file/Recovery.h"
#include "jet/file/RollbackJournal.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace tolvane;
using namespace tolvane::jet::file;

namespace {

constexpr std::uint32_t kPage = 4096;

std::string pages(const std::string& letters) {
    std::string s;
    for (char c : letters) s.append(kPage, c);
    return s;
}

const std::string kBefore = pages("ABCD");
// The commit appends two pages and overwrites pages 1 and 3.
const std::string kAfter = pages("AxCyuv");

// One transaction as the page store runs it. Returns the first error.
int commitChange(Env& env, const std::filesystem::path& db) {
    std::unique_ptr<File> f;
    if (int rc = env.open(db, OpenMode::ReadWrite, f)) return rc;
    RollbackJournal journal(env, db, *f, kPage);
    int rc = journal.begin(kBefore.size());
    // Appended pages may be written early, before the commit proper.
    if (rc == 0) rc = f->write(4 * kPage, kAfter.data() + 4 * kPage, 2 * kPage);
    if (rc == 0) rc = journal.protect({3, 1});
    if (rc == 0) rc = f->write(1 * kPage, kAfter.data() + 1 * kPage, kPage);
    if (rc == 0) rc = f->write(3 * kPage, kAfter.data() + 3 * kPage, kPage);
    if (rc == 0) rc = f->sync();
    if (rc == 0) rc = journal.finish(kAfter.size());
    if (rc != 0) journal.rollback();
    return rc;
}

// What our next open does.
std::string recovered(Env& env, const std::filesystem::path& db, bool& rolledBack) {
    std::unique_ptr<File> f;
    EXPECT_EQ(env.open(db, OpenMode::ReadWrite, f), 0);
    EXPECT_EQ(RollbackJournal::recover(env, db, *f, kPage, rolledBack), 0);
    EXPECT_FALSE(env.exists(RollbackJournal::pathFor(db)));
    return test::readFile(db);
}

}  // namespace

TEST(RollbackJournal, ACommitLeavesTheNewDatabaseAndNoJournal) {
    test::TempDir dir;
    test::writeFile(dir / "db", kBefore);
    FaultEnv env;
    env.arm({});
    ASSERT_EQ(commitChange(env, dir / "db"), 0);
    EXPECT_EQ(test::readFile(dir / "db"), kAfter);
    EXPECT_FALSE(env.exists(RollbackJournal::pathFor(dir / "db")));
    EXPECT_GT(env.writes(), 5);
    EXPECT_GT(env.syncs(), 3);
}

TEST(RollbackJournal, ACrashAtAnyWriteLeavesTheOldOrTheNewDatabase) {
    for (const auto loses : {FaultEnv::ProcessKilled, FaultEnv::PowerLost}) {
        bool sawOld = false, sawNew = false, sawRollback = false;
        for (int k = 1;; ++k) {
            SCOPED_TRACE("crash at write " + std::to_string(k) + (loses == FaultEnv::PowerLost ? ", power cut" : ""));
            test::TempDir dir;
            test::writeFile(dir / "db", kBefore);
            FaultEnv env;
            env.arm({FaultEnv::Kind::CrashAtWrite, k});
            commitChange(env, dir / "db");
            if (!env.crashed()) break;  // k is past the last write
            env.restoreAfterCrash(loses);
            bool rolledBack = false;
            const std::string now = recovered(env, dir / "db", rolledBack);
            ASSERT_TRUE(now == kBefore || now == kAfter) << "size " << now.size();
            sawOld |= now == kBefore;
            sawNew |= now == kAfter;
            sawRollback |= rolledBack;
        }
        // The last write is the journal's removal, the commit itself: a
        // crash at any write leaves the old database, rolled back where
        // pages had been written.
        EXPECT_TRUE(sawOld && sawRollback);
        EXPECT_FALSE(sawNew);
    }
}

TEST(RollbackJournal, AFailedWriteOrSyncIsRolledBackAtOnce) {
    for (const auto kind : {FaultEnv::Kind::FailWrite, FaultEnv::Kind::FailSync}) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE((kind == FaultEnv::Kind::FailWrite ? "write " : "sync ") + std::to_string(k));
            test::TempDir dir;
            test::writeFile(dir / "db", kBefore);
            FaultEnv env;
            env.arm({kind, k, ENOSPC});
            const int rc = commitChange(env, dir / "db");
            if (!env.fired()) {
                EXPECT_EQ(rc, 0);
                break;
            }
            // An error is reported only for a commit that is not in the
            // file (a failed sync of the folder after the journal's removal
            // no longer undoes the commit).
            EXPECT_EQ(test::readFile(dir / "db"), rc == 0 ? kAfter : kBefore);
            EXPECT_TRUE(rc == 0 || rc == ENOSPC) << rc;
            EXPECT_FALSE(env.exists(RollbackJournal::pathFor(dir / "db")));
        }
    }
}

TEST(RollbackJournal, ATornJournalIsDiscardedOrOnlyCutsTheFile) {
    test::TempDir dir;
    const auto db = dir / "db";
    const auto journal = RollbackJournal::pathFor(db);
    Env& env = Env::system();
    bool rolledBack = true;

    // Not a journal of ours, or a header cut short: the database stays.
    for (const std::string& junk : {std::string("TlvnJrnl"), std::string(600, 'j'), std::string()}) {
        test::writeFile(db, kBefore + pages("z"));
        test::writeFile(journal, junk);
        EXPECT_EQ(recovered(env, db, rolledBack), kBefore + pages("z"));
        EXPECT_FALSE(rolledBack);
    }

    // A journal sealed for pages 1 and 3, then one byte of a record damaged:
    // it was never complete, so no page was overwritten; the pages appended
    // after the committed size go.
    test::writeFile(db, kBefore);
    {
        std::unique_ptr<File> f;
        ASSERT_EQ(env.open(db, OpenMode::ReadWrite, f), 0);
        RollbackJournal j(env, db, *f, kPage);
        ASSERT_EQ(j.begin(kBefore.size()), 0);
        ASSERT_EQ(j.protect({1, 3}), 0);
        ASSERT_EQ(f->write(kBefore.size(), kAfter.data(), kPage), 0);
        // Left hot: the destructor does not remove it.
    }
    std::string bytes = test::readFile(journal);
    ASSERT_EQ(bytes.size(), RollbackJournal::kHeaderSize + 2 * (kPage + 8));
    bytes[RollbackJournal::kHeaderSize + kPage + 8 + 100] ^= 1;
    test::writeFile(journal, bytes);
    test::writeFile(db, pages("AQCQ") + pages("u"));  // as if it had been overwritten: it is not put back
    EXPECT_EQ(recovered(env, db, rolledBack), pages("AQCQ"));
    EXPECT_TRUE(rolledBack);
}

TEST(RollbackJournal, OnlyAJournalWithoutALiveWriterIsRolledBackOnOpen) {
    test::TempDir dir;
    const auto db = dir / "db";
    test::writeFile(db, kBefore);
    Env& env = Env::system();
    std::unique_ptr<File> writer;
    ASSERT_EQ(env.open(db, OpenMode::ReadWrite, writer), 0);
    ASSERT_EQ(writer->lock(kWriterLockByte, 1, LockKind::Exclusive), 0);
    auto journal = std::make_unique<RollbackJournal>(env, db, *writer, kPage);
    ASSERT_EQ(journal->begin(kBefore.size()), 0);
    ASSERT_EQ(writer->write(kBefore.size(), kAfter.data(), kPage), 0);  // an appended page
    // A transaction under way: its journal is not hot.
    EXPECT_EQ(recoverHotJournal(env, db, kPage), 0);
    EXPECT_TRUE(env.exists(RollbackJournal::pathFor(db)));
    EXPECT_EQ(test::readFile(db).size(), kBefore.size() + kPage);
    // The writer dies (its locks go with its file): the next open rolls back.
    journal.reset();
    writer.reset();
    EXPECT_EQ(recoverHotJournal(env, db, kPage), 0);
    EXPECT_FALSE(env.exists(RollbackJournal::pathFor(db)));
    EXPECT_EQ(test::readFile(db), kBefore);
}
