// The system's files and the files in memory that stand in for them in the
// fault loops, held to the same rules: positioned runs of buffers, sizes,
// ids, locks held by an open file, removal of an open file, and the errors.
#include "jet/file/File.h"
#include "jet/testing/MemoryEnv.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <vector>

using namespace tolvane;
using tolvane::jet::file::ConstBuffer;
using tolvane::jet::file::File;
using tolvane::jet::file::FileId;
using tolvane::jet::file::LockKind;
using tolvane::jet::file::MutableBuffer;
using tolvane::jet::file::OpenMode;

namespace {

struct EnvKind {
    const char* name;
    tolvane::jet::file::Env& (*get)();
};

tolvane::jet::file::Env& systemEnv() { return tolvane::jet::file::Env::system(); }
tolvane::jet::file::Env& memoryEnv() {
    static tolvane::jet::file::MemoryEnv env;
    return env;
}

class Env : public ::testing::TestWithParam<EnvKind> {
protected:
    tolvane::jet::file::Env& env = GetParam().get();
};

}  // namespace

TEST_P(Env, WritesAndReadsRunsOfBuffersAtOffsets) {
    test::TempDir dir;
    std::unique_ptr<File> f;
    ASSERT_EQ(env.open(dir / "f", OpenMode::Create, f), 0);
    // More buffers than one system call takes, of odd sizes, at an offset.
    std::vector<std::vector<std::uint8_t>> chunks;
    std::vector<ConstBuffer> out;
    std::uint8_t next = 1;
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
    EXPECT_EQ(size, 100 + total);

    std::vector<std::vector<std::uint8_t>> back;
    std::vector<MutableBuffer> in;
    for (auto& c : chunks) back.emplace_back(c.size());
    for (auto& b : back) in.push_back({b.data(), b.size()});
    std::size_t got = 0;
    ASSERT_EQ(f->read(100, in.data(), in.size(), got), 0);
    EXPECT_EQ(got, total);
    EXPECT_EQ(back, chunks);
    // The front is a hole of zeros; a read past the end comes up short.
    std::uint8_t head[200];
    ASSERT_EQ(f->read(0, head, sizeof head, got), 0);
    EXPECT_EQ(got, sizeof head);
    EXPECT_EQ(head[0], 0);
    EXPECT_EQ(head[100], 1);
    ASSERT_EQ(f->read(size - 5, head, sizeof head, got), 0);
    EXPECT_EQ(got, 5u);

    ASSERT_EQ(f->truncate(50), 0);
    ASSERT_EQ(f->size(size), 0);
    EXPECT_EQ(size, 50u);
    const int grown = f->allocate(50, 4096);
    if (grown != EOPNOTSUPP) {
        ASSERT_EQ(grown, 0);
        ASSERT_EQ(f->size(size), 0);
        EXPECT_EQ(size, 4146u);
    }
    EXPECT_EQ(f->sync(), 0);
    EXPECT_EQ(env.syncDirectoryOf(dir / "f"), 0);
}

TEST_P(Env, NamesIdentifyFilesAndErrorsAreErrorNumbers) {
    test::TempDir dir;
    std::unique_ptr<File> f;
    EXPECT_EQ(env.open(dir / "missing", OpenMode::ReadWrite, f), ENOENT);
    ASSERT_EQ(env.open(dir / "a", OpenMode::Create, f), 0);
    EXPECT_EQ(env.open(dir.path(), OpenMode::Read, f), EISDIR);
    FileId byHandle, byName;
    ASSERT_EQ(f->id(byHandle), 0);
    ASSERT_EQ(env.id(dir / "a", byName), 0);
    EXPECT_EQ(byHandle, byName);
    // Replaced under the same name: another file.
    ASSERT_EQ(env.remove(dir / "a"), 0);
    EXPECT_FALSE(env.exists(dir / "a"));
    std::unique_ptr<File> g;
    ASSERT_EQ(env.open(dir / "a", OpenMode::Create, g), 0);
    ASSERT_EQ(env.id(dir / "a", byName), 0);
    EXPECT_NE(byHandle, byName);
    EXPECT_EQ(env.remove(dir / "gone"), ENOENT);
    EXPECT_FALSE(tolvane::jet::file::Env::describe(ENOSPC).empty());
}

TEST_P(Env, LocksBelongToAnOpenFileAndARemovedFileStaysOpen) {
    test::TempDir dir;
    std::unique_ptr<File> a, b, reader;
    ASSERT_EQ(env.open(dir / "f", OpenMode::Create, a), 0);
    ASSERT_EQ(env.open(dir / "f", OpenMode::ReadWrite, b), 0);
    ASSERT_EQ(env.open(dir / "f", OpenMode::Read, reader), 0);
    constexpr std::uint64_t kByte = 0x40000000;  // beyond the data, as the engine's locks are
    // Shared locks share; an exclusive one conflicts with them, even in one
    // process, and with another exclusive one; nothing waits.
    ASSERT_EQ(a->lock(kByte, 1, LockKind::Shared), 0);
    ASSERT_EQ(reader->lock(kByte, 1, LockKind::Shared), 0);
    EXPECT_EQ(b->lock(kByte, 1, LockKind::Exclusive), EAGAIN);
    ASSERT_EQ(a->unlock(kByte, 1), 0);
    EXPECT_EQ(b->lock(kByte, 1, LockKind::Exclusive), EAGAIN);
    ASSERT_EQ(reader->unlock(kByte, 1), 0);
    ASSERT_EQ(b->lock(kByte, 1, LockKind::Exclusive), 0);
    EXPECT_EQ(a->lock(kByte, 1, LockKind::Exclusive), EAGAIN);
    EXPECT_EQ(a->lock(kByte, 1, LockKind::Shared), EAGAIN);
    EXPECT_EQ(a->lock(kByte + 1, 1, LockKind::Exclusive), 0);  // another byte
    // Closing a file releases its locks.
    b.reset();
    EXPECT_EQ(reader->lock(kByte, 1, LockKind::Shared), 0);
    // A file opened for reading takes no writes.
    EXPECT_EQ(reader->write(0, "x", 1), EBADF);

    // Removed while open: the name is free at once, the open files go on.
    ASSERT_EQ(a->write(0, "old", 3), 0);
    FileId old;
    ASSERT_EQ(a->id(old), 0);
    ASSERT_EQ(env.remove(dir / "f"), 0);
    EXPECT_FALSE(env.exists(dir / "f"));
    std::unique_ptr<File> fresh;
    ASSERT_EQ(env.open(dir / "f", OpenMode::Create, fresh), 0);
    FileId now;
    ASSERT_EQ(fresh->id(now), 0);
    EXPECT_NE(now, old);
    ASSERT_EQ(a->write(3, "er", 2), 0);
    char got[8];
    std::size_t n = 0;
    ASSERT_EQ(reader->read(0, got, sizeof got, n), 0);
    EXPECT_EQ(std::string(got, n), "older");
    std::uint64_t size = 1;
    ASSERT_EQ(fresh->size(size), 0);
    EXPECT_EQ(size, 0u);
}

INSTANTIATE_TEST_SUITE_P(, Env, ::testing::Values(EnvKind{"System", systemEnv}, EnvKind{"Memory", memoryEnv}),
                         [](const auto& info) { return std::string(info.param.name); });
