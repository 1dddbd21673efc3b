// The reader's pager: bounded memory over large files, read-ahead, pages
// past the end, failed reads reported with the system's reason, and reads
// that go through the Env the pager is given.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>

#include "jet/cache/Pager.h"
#include "jet/file/File.h"
#include "support/TestPaths.h"

namespace tolvane::jet {
namespace {

using test::TempDir;

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

TEST(JetPager, FortyThousandPagesScannedInBoundedMemory) {
    TempDir dir;
    const std::string path = (dir / "big.db").string();
    constexpr uint32_t kPages = 40000;
    {
        std::ofstream out(path, std::ios::binary);
        std::string page(kPageSize, '\0');
        for (uint32_t i = 0; i < kPages; ++i) {
            putLe32(reinterpret_cast<uint8_t*>(page.data()), i * 7 + 1);
            out.write(page.data(), std::streamsize(page.size()));
        }
    }
    Pager pager(path, OpenMode::ReadOnly, 256);
    ASSERT_EQ(pager.pageCount(), kPages);
    for (uint32_t i = 0; i < kPages; ++i) {
        ASSERT_EQ(le32(pager.page(i)), i * 7 + 1);
        ASSERT_LE(pager.cachedPages(), 256u);
    }
}

// Read-ahead loads runs of pages at once; a file that shrinks under a
// read-only pager still gives every page that remains and an Error past it.
TEST(JetPager, ReadAheadOverAFileThatShrinksAfterOpening) {
    TempDir dir;
    const std::string path = (dir / "shrinks.db").string();
    constexpr uint32_t kPages = 200, kLeft = 77;  // the cut falls inside a read-ahead run
    {
        std::string bytes(kPages * kPageSize, '\0');
        for (uint32_t i = 0; i < kPages; ++i) putLe32(reinterpret_cast<uint8_t*>(bytes.data()) + i * kPageSize, i + 1);
        test::writeFile(path, bytes);
    }
    Pager pager(path, OpenMode::ReadOnly, 64);
    ASSERT_GT(pager.readAheadPages(), 1u);
    for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(le32(pager.page(i)), i + 1);
    std::filesystem::resize_file(path, uintmax_t(kLeft) * kPageSize);
    for (uint32_t i = 10; i < kLeft; ++i) {
        ASSERT_EQ(le32(pager.page(i)), i + 1) << i;
        ASSERT_LE(pager.cachedPages(), 64u);
    }
    EXPECT_NE(errorOf([&] { pager.page(kLeft); }).find("cannot read page 77"), std::string::npos);
    EXPECT_EQ(le32(pager.page(3)), 4u);  // an earlier page, read again after the failure
}

TEST(JetPager, ErrorsNameThePageOrTheReason) {
    TempDir dir;
    const std::string path = (dir / "p.db").string();
    test::writeFile(path, std::string(2 * kPageSize + 100, '\0'));  // a partial page is no page
    Pager ro(path, OpenMode::ReadOnly);
    EXPECT_EQ(ro.pageCount(), 2u);
    EXPECT_NE(errorOf([&] { ro.page(2); }).find("page 2 is past the end"), std::string::npos);
    EXPECT_NE(errorOf([&] { ro.page(4000000); }).find("page 4000000"), std::string::npos);
    const std::string missing = errorOf([&] { Pager((dir / "none.db").string(), OpenMode::ReadOnly); });
    // The system's text ("No such file or directory" on POSIX).
    EXPECT_NE(missing.find("none.db: " + file::Env::describe(ENOENT)), std::string::npos) << missing;
}

// The system's files, with every read counted (calls and buffers) and the
// reads at or past `failFrom` failing with EIO.
class ReadCountingEnv final : public file::Env {
public:
    struct Counts {
        int reads = 0;
        std::size_t buffers = 0;
        std::uint64_t failFrom = ~std::uint64_t{0};
    };
    int open(const std::filesystem::path& path, file::OpenMode mode, std::unique_ptr<file::File>& out) override {
        std::unique_ptr<file::File> base;
        if (const int rc = system().open(path, mode, base)) return rc;
        out = std::make_unique<CountingFile>(std::move(base), counts);
        return 0;
    }
    bool exists(const std::filesystem::path& path) override { return system().exists(path); }
    int remove(const std::filesystem::path& path) override { return system().remove(path); }
    int rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) override {
        return system().rename(from, to, replace);
    }
    int syncDirectoryOf(const std::filesystem::path& path) override { return system().syncDirectoryOf(path); }
    int id(const std::filesystem::path& path, file::FileId& out) override { return system().id(path, out); }
    void sleep(int milliseconds) override { system().sleep(milliseconds); }

    Counts counts;

private:
    class CountingFile final : public file::File {
    public:
        CountingFile(std::unique_ptr<File> base, Counts& counts) : base_(std::move(base)), counts_(counts) {}
        int read(std::uint64_t at, const file::MutableBuffer* parts, std::size_t count, std::size_t& got) override {
            ++counts_.reads;
            counts_.buffers += count;
            if (at >= counts_.failFrom) return EIO;
            return base_->read(at, parts, count, got);
        }
        int write(std::uint64_t at, const file::ConstBuffer* parts, std::size_t count) override {
            return base_->write(at, parts, count);
        }
        int sync() override { return base_->sync(); }
        int size(std::uint64_t& bytes) override { return base_->size(bytes); }
        int truncate(std::uint64_t bytes) override { return base_->truncate(bytes); }
        int allocate(std::uint64_t at, std::uint64_t length) override { return base_->allocate(at, length); }
        int lock(std::uint64_t at, std::uint64_t length, file::LockKind kind) override {
            return base_->lock(at, length, kind);
        }
        int unlock(std::uint64_t at, std::uint64_t length) override { return base_->unlock(at, length); }
        int id(file::FileId& out) override { return base_->id(out); }

    private:
        std::unique_ptr<File> base_;
        Counts& counts_;
    };
};

// A scan in page order reads runs of pages, one call with one buffer per
// page for each run; a failed read names the page and the system's reason.
TEST(JetPager, ReadsGoThroughTheGivenEnvInRuns) {
    TempDir dir;
    const std::string path = (dir / "runs.db").string();
    constexpr uint32_t kPages = 320;
    {
        std::string bytes(kPages * kPageSize, '\0');
        for (uint32_t i = 0; i < kPages; ++i) putLe32(reinterpret_cast<uint8_t*>(bytes.data()) + i * kPageSize, i + 1);
        test::writeFile(path, bytes);
    }
    ReadCountingEnv env;
    Pager pager(path, OpenMode::ReadOnly, Pager::kDefaultCapacity, env);
    ASSERT_EQ(pager.pageCount(), kPages);
    for (uint32_t i = 0; i < kPages; ++i) ASSERT_EQ(le32(pager.page(i)), i + 1);
    const std::size_t run = pager.readAheadPages();
    ASSERT_GT(run, 1u);
    // Page 0 alone (no scan yet), page 1 alone (the first sequential miss
    // starts the runs), then whole runs.
    EXPECT_LE(env.counts.reads, int(2 + (kPages - 2 + run - 1) / run));
    EXPECT_EQ(env.counts.buffers, std::size_t(kPages));
    // One miss per read; every other page was found in the cache.
    EXPECT_EQ(pager.stats().misses, std::uint64_t(env.counts.reads));
    EXPECT_EQ(pager.stats().hits + pager.stats().misses, std::uint64_t(kPages));

    env.counts.failFrom = 0;
    Pager failing(path, OpenMode::ReadOnly, Pager::kDefaultCapacity, env);
    const std::string error = errorOf([&] { failing.page(5); });
    EXPECT_NE(error.find("cannot read page 5 of " + path + ": " + file::Env::describe(EIO)), std::string::npos) << error;
}

}  // namespace
}  // namespace tolvane::jet
