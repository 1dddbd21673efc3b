// The fault-injecting files: failing the k-th write or sync, and what a
// crash at the k-th write leaves after a killed process or a power cut.
#include "jet/testing/FaultEnv.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace tolvane;
using namespace tolvane::jet::file;

namespace {

std::string contents(const std::filesystem::path& p) { return test::readFile(p); }

int put(File& f, std::uint64_t at, const std::string& s) { return f.write(at, s.data(), s.size()); }

}  // namespace

TEST(FaultEnv, FailsTheChosenWriteOrSyncOnceAndCountsTheRest) {
    test::TempDir dir;
    FaultEnv env;
    std::unique_ptr<File> f;
    ASSERT_EQ(env.open(dir / "f", OpenMode::Create, f), 0);
    env.arm({FaultEnv::Kind::FailWrite, 2, ENOSPC});
    EXPECT_EQ(put(*f, 0, "aaaa"), 0);
    EXPECT_EQ(put(*f, 4, "bbbb"), ENOSPC);
    EXPECT_TRUE(env.fired());
    EXPECT_EQ(put(*f, 8, "cccc"), 0);  // a failure is not sticky
    EXPECT_EQ(f->truncate(12), 0);     // truncate counts as a write
    EXPECT_EQ(env.writes(), 4);
    EXPECT_EQ(contents(dir / "f"), std::string("aaaa\0\0\0\0cccc", 12));

    env.arm({FaultEnv::Kind::FailSync, 1, EIO});
    EXPECT_EQ(f->sync(), EIO);
    EXPECT_EQ(env.syncDirectoryOf(dir / "f"), 0);
    EXPECT_EQ(env.syncs(), 2);
    EXPECT_FALSE(env.crashed());
}

TEST(FaultEnv, APowerCutKeepsOnlyWhatWasSynced) {
    test::TempDir dir;
    test::writeFile(dir / "old", "old bytes");
    FaultEnv env;
    std::unique_ptr<File> f, g, h;
    ASSERT_EQ(env.open(dir / "f", OpenMode::Create, f), 0);
    ASSERT_EQ(put(*f, 0, "synced"), 0);
    ASSERT_EQ(f->sync(), 0);
    ASSERT_EQ(env.syncDirectoryOf(dir / "f"), 0);
    env.arm({FaultEnv::Kind::CrashAtWrite, 5});
    ASSERT_EQ(put(*f, 0, "SYN"), 0);           // 1: overwrites, then undone
    ASSERT_EQ(put(*f, 100, "grown"), 0);       // 2: grows, then cut back
    ASSERT_EQ(env.open(dir / "new", OpenMode::Create, g), 0);
    ASSERT_EQ(put(*g, 0, "new file"), 0);      // 3: its name was never synced
    ASSERT_EQ(env.remove(dir / "old"), 0);     // 4: nor was the removal
    EXPECT_FALSE(env.exists(dir / "old"));
    EXPECT_EQ(put(*f, 0, "lost"), 0);          // 5: the crash
    EXPECT_TRUE(env.crashed());
    EXPECT_EQ(f->sync(), 0);                   // dropped, as all after it
    EXPECT_EQ(put(*f, 0, "XXXXXX"), 0);
    EXPECT_EQ(contents(dir / "f"), std::string("SYNced") + std::string(94, '\0') + "grown");

    env.restoreAfterCrash(FaultEnv::PowerLost);
    EXPECT_EQ(contents(dir / "f"), "synced");
    EXPECT_FALSE(env.exists(dir / "new"));
    EXPECT_EQ(contents(dir / "old"), "old bytes");
    // Working again, with no fault armed.
    ASSERT_EQ(env.open(dir / "f", OpenMode::ReadWrite, h), 0);
    EXPECT_EQ(put(*h, 0, "S"), 0);
    EXPECT_EQ(contents(dir / "f"), "Synced");
}

TEST(FaultEnv, AKilledProcessKeepsEveryWriteBeforeTheCrash) {
    test::TempDir dir;
    test::writeFile(dir / "old", "old bytes");
    FaultEnv env;
    std::unique_ptr<File> f;
    ASSERT_EQ(env.open(dir / "f", OpenMode::Create, f), 0);
    env.arm({FaultEnv::Kind::CrashAtWrite, 3});
    ASSERT_EQ(put(*f, 0, "kept"), 0);
    ASSERT_EQ(env.remove(dir / "old"), 0);
    ASSERT_EQ(put(*f, 4, "dropped"), 0);
    env.restoreAfterCrash(FaultEnv::ProcessKilled);
    EXPECT_EQ(contents(dir / "f"), "kept");
    EXPECT_FALSE(env.exists(dir / "old"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no hidden leftovers
}
