// The system's files: positioned runs of buffers, sizes, and the errors.
#include "platform/jet/file/File.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <vector>

using namespace tolvane;
using namespace tolvane::jet::file;

// Each return value is an error number, 0 for success, so every step compares against 0 or a named
// errno constant.
TEST(Env, WritesAndReadsRunsOfBuffersAtOffsets) {
    test::TempDir dir;
    Env& env = Env::system();
    std::unique_ptr<File> f;
    ASSERT_EQ(env.open(dir / "f", OpenMode::Create, f), 0);
    // More buffers than one system call takes, of odd sizes, at an offset.
    std::vector<std::vector<std::uint8_t>> chunks;
    std::vector<ConstBuffer> out;
    std::uint8_t next = 1;
    // Chunk sizes cycle through 1 to 13 (1 + i % 13) and the byte values count up from 1, wrapping
    // at 256, so a chunk landing in the wrong place changes the bytes read back. The 700 sizes add
    // up to 53 × 91 + 66 = 4889 bytes.
    for (int i = 0; i < 700; ++i) {
        chunks.emplace_back(static_cast<std::size_t>(1 + i % 13));
        for (auto& b : chunks.back()) b = next++;
    }
    for (auto& c : chunks) out.push_back({c.data(), c.size()});
    ASSERT_EQ(f->write(100, out.data(), out.size()), 0);
    std::uint64_t size = 0;
    ASSERT_EQ(f->size(size), 0);
    std::size_t total = 0;
    for (auto& c : chunks) total += c.size();
    // The write began at offset 100, so the size is 100 + 4889 = 4989.
    EXPECT_EQ(size, 100 + total);

    std::vector<std::vector<std::uint8_t>> back;
    std::vector<MutableBuffer> in;
    for (auto& c : chunks) back.emplace_back(c.size());
    for (auto& b : back) in.push_back({b.data(), b.size()});
    std::size_t got = 0;
    // Reading into buffers shaped like the written chunks must refill every one of them in order.
    ASSERT_EQ(f->read(100, in.data(), in.size(), got), 0);
    EXPECT_EQ(got, total);
    EXPECT_EQ(back, chunks);
    // The front is a hole of zeros; a read past the end comes up short.
    std::uint8_t head[200];
    ASSERT_EQ(f->read(0, head, sizeof head, got), 0);
    EXPECT_EQ(got, sizeof head);
    EXPECT_EQ(head[0], 0);
    // head[100] is the first written byte, which holds the starting value of next, 1.
    EXPECT_EQ(head[100], 1);
    // A read that runs past the end still returns 0 and reports only the 5 bytes that exist.
    ASSERT_EQ(f->read(size - 5, head, sizeof head, got), 0);
    EXPECT_EQ(got, 5u);

    ASSERT_EQ(f->truncate(50), 0);
    ASSERT_EQ(f->size(size), 0);
    EXPECT_EQ(size, 50u);
    // Growing from offset 50 by 4096 bytes gives 50 + 4096 = 4146. A file system that cannot
    // preallocate answers EOPNOTSUPP, and the size is then left unchecked.
    const int grown = f->allocate(50, 4096);
    if (grown != EOPNOTSUPP) {
        ASSERT_EQ(grown, 0);
        ASSERT_EQ(f->size(size), 0);
        EXPECT_EQ(size, 4146u);
    }
    EXPECT_EQ(f->sync(), 0);
    EXPECT_EQ(env.syncDirectoryOf(dir / "f"), 0);
}

TEST(Env, NamesIdentifyFilesAndErrorsAreErrorNumbers) {
    test::TempDir dir;
    Env& env = Env::system();
    std::unique_ptr<File> f;
    EXPECT_EQ(env.open(dir / "missing", OpenMode::ReadWrite, f), ENOENT);
    EXPECT_EQ(env.open(dir.path(), OpenMode::Read, f), EISDIR);
    ASSERT_EQ(env.open(dir / "a", OpenMode::Create, f), 0);
    FileId byHandle, byName;
    ASSERT_EQ(f->id(byHandle), 0);
    ASSERT_EQ(env.id(dir / "a", byName), 0);
    // The identity from the open handle and the one looked up by path must agree for the same
    // file.
    EXPECT_EQ(byHandle, byName);
    // Replaced under the same name: another file.
    ASSERT_EQ(env.remove(dir / "a"), 0);
    EXPECT_FALSE(env.exists(dir / "a"));
    std::unique_ptr<File> g;
    ASSERT_EQ(env.open(dir / "a", OpenMode::Create, g), 0);
    ASSERT_EQ(env.id(dir / "a", byName), 0);
    // f is still open here, so the removed file has not gone away when g is created under its
    // name.
    EXPECT_NE(byHandle, byName);
    EXPECT_EQ(env.remove(dir / "gone"), ENOENT);
    // describe must produce some text for an error number.
    EXPECT_FALSE(Env::describe(ENOSPC).empty());
}
