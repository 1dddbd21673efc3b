// The writer and commit locks: two opens exclude each other even in one
// process, a second writer waits and then refuses, readers share, and the
// locked bytes lie beyond the data, so reading and writing go on.
#include "jet/file/FileLock.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tolvane;
using namespace tolvane::jet::file;

namespace {

std::unique_ptr<File> openFile(const std::filesystem::path& p, OpenMode mode = OpenMode::ReadWrite) {
    std::unique_ptr<File> f;
    EXPECT_EQ(Env::system().open(p, mode, f), 0);
    return f;
}

}  // namespace

TEST(FileLock, ASecondWriterWaitsThenRefusesAndGetsTheLockOnceFree) {
    test::TempDir dir;
    test::writeFile(dir / "db", "data");
    Env& env = Env::system();
    auto first = openFile(dir / "db");
    auto second = openFile(dir / "db");
    int rc = 0;
    HeldLock held = takeLock(env, *first, kWriterLockByte, LockKind::Exclusive, 0, rc);
    ASSERT_EQ(rc, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lockWaiting(env, *second, kWriterLockByte, LockKind::Exclusive, 200), EAGAIN);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    // The locked byte holds no data: the other open reads and writes on.
    std::size_t got = 0;
    char buf[4];
    EXPECT_EQ(second->read(0, buf, 4, got), 0);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(second->write(0, "DATA", 4), 0);
    // Released while the second one waits: it gets it.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.release();
    });
    EXPECT_EQ(lockWaiting(env, *second, kWriterLockByte, LockKind::Exclusive, 5000), 0);
    releaser.join();
    EXPECT_EQ(first->lock(kWriterLockByte, 1, LockKind::Exclusive), EAGAIN);
    EXPECT_EQ(second->unlock(kWriterLockByte, 1), 0);
}

TEST(FileLock, ReadersShareTheCommitLockAndKeepACommitOut) {
    test::TempDir dir;
    test::writeFile(dir / "db", "data");
    Env& env = Env::system();
    auto reader1 = openFile(dir / "db", OpenMode::Read);
    auto reader2 = openFile(dir / "db", OpenMode::Read);
    auto writer = openFile(dir / "db");
    int rc = 0;
    HeldLock r1 = takeLock(env, *reader1, kCommitLockByte, LockKind::Shared, 0, rc);
    ASSERT_EQ(rc, 0);
    HeldLock r2 = takeLock(env, *reader2, kCommitLockByte, LockKind::Shared, 0, rc);
    ASSERT_EQ(rc, 0);
    // The writer lock is another byte: readers do not hold a writer up.
    EXPECT_EQ(writer->lock(kWriterLockByte, 1, LockKind::Exclusive), 0);
    EXPECT_EQ(writer->lock(kCommitLockByte, 1, LockKind::Exclusive), EAGAIN);
    r1.release();
    EXPECT_EQ(writer->lock(kCommitLockByte, 1, LockKind::Exclusive), EAGAIN);
    r2.release();
    EXPECT_EQ(writer->lock(kCommitLockByte, 1, LockKind::Exclusive), 0);
    EXPECT_EQ(reader1->lock(kCommitLockByte, 1, LockKind::Shared), EAGAIN);
}

#ifndef _WIN32  // fork()
TEST(FileLock, AnotherProcessIsRefusedAndTheLockGoesWithADeadHolder) {
    test::TempDir dir;
    test::writeFile(dir / "db", "data");
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        std::unique_ptr<File> f;
        Env::system().open(dir / "db", OpenMode::ReadWrite, f);
        const char ok = f && f->lock(kWriterLockByte, 1, LockKind::Exclusive) == 0 ? 'y' : 'n';
        (void)!write(fromChild[1], &ok, 1);
        char c;
        (void)!read(toChild[0], &c, 1);
        _exit(0);  // dies holding the lock
    }
    char ok = 0;
    ASSERT_EQ(read(fromChild[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    auto mine = openFile(dir / "db");
    EXPECT_EQ(mine->lock(kWriterLockByte, 1, LockKind::Exclusive), EAGAIN);
    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(mine->lock(kWriterLockByte, 1, LockKind::Exclusive), 0);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
}
#endif
