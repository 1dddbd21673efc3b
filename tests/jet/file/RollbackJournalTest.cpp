// The rollback journal: a commit interrupted at any write, by a killed
// process or a power cut, leaves after recovery either the database before
// it or the one after it, never a mix; a journal is used only on the file it
// was written for, and one that is damaged, or names another file or
// another state of this one, changes nothing.
#include "jet/testing/FaultEnv.h"
#include "jet/file/FileLock.h"
#include "jet/file/Recovery.h"
#include "jet/file/RollbackJournal.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace tolvane;
using namespace tolvane::jet::file;
using Found = RecoveryResult::Found;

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

const std::uint8_t* bytesOf(const std::string& s, std::uint32_t page) {
    return reinterpret_cast<const std::uint8_t*>(s.data()) + std::size_t{page} * kPage;
}

// One transaction as the page store runs it, stopped after `steps` of its
// steps when given (the journal then stays hot). Returns the first error.
int commitChange(Env& env, const std::filesystem::path& db, int steps = 100) {
    std::unique_ptr<File> f;
    if (int rc = env.open(db, OpenMode::ReadWrite, f)) return rc;
    RollbackJournal journal(env, db, *f, kPage);
    int rc = journal.begin(kBefore.size(), {0, 3});
    // Appended pages may be written early, before the commit proper.
    if (rc == 0 && steps > 1) rc = f->write(4 * kPage, kAfter.data() + 4 * kPage, 2 * kPage);
    if (rc == 0 && steps > 2) rc = journal.protect({{3, bytesOf(kAfter, 3)}, {1, bytesOf(kAfter, 1)}});
    if (rc == 0 && steps > 3) rc = f->write(1 * kPage, kAfter.data() + 1 * kPage, kPage);
    if (rc == 0 && steps > 4) rc = f->write(3 * kPage, kAfter.data() + 3 * kPage, kPage);
    if (steps <= 5) return rc;  // left hot
    if (rc == 0) rc = f->sync();
    if (rc == 0) rc = journal.finish(kAfter.size());
    if (rc != 0) journal.rollback();
    return rc;
}

RecoveryResult recoverIn(Env& env, const std::filesystem::path& db) {
    std::unique_ptr<File> f;
    EXPECT_EQ(env.open(db, OpenMode::ReadWrite, f), 0);
    return RollbackJournal::recover(env, db, *f, kPage);
}

// What our next open does.
std::string recovered(Env& env, const std::filesystem::path& db, bool& rolledBack) {
    const RecoveryResult r = recoverIn(env, db);
    EXPECT_TRUE(r.ok()) << r.message(db);
    rolledBack = r.found == Found::RolledBack;
    EXPECT_FALSE(env.exists(journalPathFor(db)));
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
    EXPECT_FALSE(env.exists(journalPathFor(dir / "db")));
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
    int syncs = 0;
    {
        test::TempDir dir;
        test::writeFile(dir / "db", kBefore);
        FaultEnv env;
        env.arm({});
        ASSERT_EQ(commitChange(env, dir / "db"), 0);
        syncs = env.syncs();
    }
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
            // An error is reported for every commit that is not in the file,
            // and for the one whose folder could not be synced after the
            // journal's removal (in the file, but not durable): the last sync.
            const bool lastSync = kind == FaultEnv::Kind::FailSync && k == syncs;
            EXPECT_NE(rc, 0);
            EXPECT_TRUE(test::readFile(dir / "db") == (lastSync ? kAfter : kBefore)) << "size " << test::readFile(dir / "db").size();
            EXPECT_TRUE(rc == 0 || rc == ENOSPC) << rc;
            EXPECT_FALSE(env.exists(journalPathFor(dir / "db")));
        }
    }
}

TEST(RollbackJournal, AnEmptyJournalIsDiscardedAndAnUnsealedOneOnlyCutsTheFile) {
    test::TempDir dir;
    const auto db = dir / "db";
    Env& env = Env::system();
    bool rolledBack = true;
    // Created, its header never written (a crash in begin()): the file was not touched.
    for (const std::string& empty : {std::string(), std::string(512, '\0')}) {
        test::writeFile(db, kBefore);
        test::writeFile(journalPathFor(db), empty);
        EXPECT_EQ(recovered(env, db, rolledBack), kBefore);
        EXPECT_FALSE(rolledBack);
    }
    // Begun and grown, never sealed: the appended pages go, nothing else.
    test::writeFile(db, kBefore);
    ASSERT_EQ(commitChange(env, db, 2), 0);
    EXPECT_EQ(recovered(env, db, rolledBack), kBefore);
    EXPECT_TRUE(rolledBack);
}

// Every journal that is not exactly this file's, in this file's state, or
// that does not check out: recovery says so and changes neither the file
// nor the journal.
TEST(RollbackJournal, AJournalThatIsNotThisFilesOrIsDamagedChangesNothing) {
    Env& env = Env::system();
    const auto hotJournal = [&](const std::filesystem::path& dir, int steps) {
        test::writeFile(dir / "db", kBefore);
        EXPECT_EQ(commitChange(env, dir / "db", steps), 0);
        return test::readFile(journalPathFor(dir / "db"));
    };
    struct Case {
        const char* what;
        int steps;  // of the interrupted commit
        Found expected;
        // Makes the pairing: returns the file to recover.
        std::function<std::filesystem::path(const std::filesystem::path& dir, std::string& journal)> pair;
    };
    const Case cases[] = {
        {"a journal copied beside another file", 5, Found::OtherFile,
         [](const std::filesystem::path& dir, std::string& journal) {
             test::writeFile(dir / "other", pages("AxCyuv"));
             test::writeFile(journalPathFor(dir / "other"), journal);
             return dir / "other";
         }},
        {"another file moved into place", 5, Found::OtherFile,
         [](const std::filesystem::path& dir, std::string&) {
             test::writeFile(dir / "moved", pages("ABCD"));
             std::filesystem::rename(dir / "moved", dir / "db");
             return dir / "db";
         }},
        {"a backup restored over the file (same identity, other pages)", 5, Found::Mismatch,
         [](const std::filesystem::path& dir, std::string&) {
             test::writeFile(dir / "db", pages("AQCQRS"));
             return dir / "db";
         }},
        {"a backup whose journaled pages match, a witness not", 5, Found::Mismatch,
         [](const std::filesystem::path& dir, std::string&) {
             test::writeFile(dir / "db", pages("ZxCyuv"));
             return dir / "db";
         }},
        {"a backup over an unsealed journal (witness differs)", 2, Found::Mismatch,
         [](const std::filesystem::path& dir, std::string&) {
             test::writeFile(dir / "db", pages("ABCQRS"));
             return dir / "db";
         }},
        {"a file shorter than its committed size", 5, Found::Mismatch,
         [](const std::filesystem::path& dir, std::string&) {
             std::filesystem::resize_file(dir / "db", 2 * kPage);
             return dir / "db";
         }},
        {"a journal cut short in its records", 5, Found::Damaged,
         [](const std::filesystem::path& dir, std::string& journal) {
             journal.resize(journal.size() - 100);
             test::writeFile(journalPathFor(dir / "db"), journal);
             return dir / "db";
         }},
        {"a wrong byte in a record", 5, Found::Damaged,
         [](const std::filesystem::path& dir, std::string& journal) {
             journal[RollbackJournal::kHeaderSize + kPage + 16 + 100] ^= 1;
             test::writeFile(journalPathFor(dir / "db"), journal);
             return dir / "db";
         }},
        {"a wrong byte in the header", 2, Found::Damaged,
         [](const std::filesystem::path& dir, std::string& journal) {
             journal[17] ^= 0x10;
             test::writeFile(journalPathFor(dir / "db"), journal);
             return dir / "db";
         }},
        {"a header cut short", 2, Found::Damaged,
         [](const std::filesystem::path& dir, std::string& journal) {
             journal.resize(300);
             test::writeFile(journalPathFor(dir / "db"), journal);
             return dir / "db";
         }},
        {"junk named like a journal", 2, Found::Damaged,
         [](const std::filesystem::path& dir, std::string&) {
             test::writeFile(journalPathFor(dir / "db"), std::string(600, 'j'));
             return dir / "db";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        std::string journal = hotJournal(dir.path(), c.steps);
        const auto file = c.pair(dir.path(), journal);
        const std::string fileBefore = test::readFile(file);
        const std::string journalBefore = test::readFile(journalPathFor(file));
        const RecoveryResult r = recoverIn(env, file);
        EXPECT_EQ(r.found, c.expected) << r.message(file);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.message(file).find(journalPathFor(file).string()), std::string::npos) << r.message(file);
        EXPECT_EQ(test::readFile(file), fileBefore);
        EXPECT_EQ(test::readFile(journalPathFor(file)), journalBefore);
        // The reader's open says the same and changes nothing either.
        ReaderFile reader;
        RecoveryResult found;
        EXPECT_NE(reader.open(env, file, kPage, found), 0);
        EXPECT_EQ(found.found, c.expected);
        EXPECT_EQ(test::readFile(file), fileBefore);
    }
}

TEST(RollbackJournal, AFolderOrFifoNamedLikeTheJournalIsRefusedAtOnce) {
    test::TempDir dir;
    const auto db = dir / "db";
    test::writeFile(db, kBefore);
    Env& env = Env::system();
    std::filesystem::create_directory(journalPathFor(db));
    EXPECT_EQ(recoverHotJournal(env, db, kPage).found, Found::NotAFile);
    EXPECT_EQ(test::readFile(db), kBefore);
#ifndef _WIN32
    std::filesystem::remove(journalPathFor(db));
    ASSERT_EQ(::mkfifo(journalPathFor(db).c_str(), 0600), 0);
    // Would hang on a FIFO that nobody writes, if it were opened as a file.
    const RecoveryResult r = recoverHotJournal(env, db, kPage);
    EXPECT_EQ(r.found, Found::NotAFile) << r.message(db);
    EXPECT_EQ(test::readFile(db), kBefore);
#endif
}

TEST(RollbackJournal, ANameAtTheSystemsLimitHasAJournalNameWithinIt) {
    test::TempDir dir;
    for (const std::size_t length : {200, 247, 248, 255}) {
        SCOPED_TRACE(length);
        const auto db = dir / std::string(length, 'n');
        const auto journal = journalPathFor(db);
        EXPECT_LE(journal.filename().native().size(), 255u);
        EXPECT_EQ(journal.parent_path(), db.parent_path());
        EXPECT_EQ(journal, journalPathFor(db));
#ifndef _WIN32  // paths this long pass Windows' MAX_PATH
        test::writeFile(db, kBefore);
        ASSERT_EQ(commitChange(Env::system(), db, 4), 0);  // a journal there, hot
        bool rolledBack = false;
        EXPECT_EQ(recovered(Env::system(), db, rolledBack), kBefore);
        EXPECT_TRUE(rolledBack);
#endif
    }
    EXPECT_NE(journalPathFor(dir / std::string(250, 'a')), journalPathFor(dir / (std::string(249, 'a') + "b")));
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
    EXPECT_EQ(recoverHotJournal(env, db, kPage).found, Found::LiveWriter);
    EXPECT_TRUE(env.exists(journalPathFor(db)));
    EXPECT_EQ(test::readFile(db).size(), kBefore.size() + kPage);
    // The writer dies (its locks go with its file): the next open rolls back.
    journal.reset();
    writer.reset();
    EXPECT_EQ(recoverHotJournal(env, db, kPage).found, Found::RolledBack);
    EXPECT_FALSE(env.exists(journalPathFor(db)));
    EXPECT_EQ(test::readFile(db), kBefore);
}
