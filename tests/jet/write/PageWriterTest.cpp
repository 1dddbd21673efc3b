// The background page writer: what it writes, what it gives back, and how
// a failed write reaches the owner.
#include "jet/write/PageWriter.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace tolvane;
using namespace tolvane::jet;
using tolvane::jet::write::PageWriter;

namespace {

// Every byte of a page holds the low byte of its number, so the file shows which page landed at
// which offset.
std::vector<PageWriter::Page> pagesFilledWithTheirNumbers(std::initializer_list<std::uint32_t> numbers) {
    std::vector<PageWriter::Page> pages;
    for (std::uint32_t n : numbers) {
        auto data = std::make_unique<std::uint8_t[]>(kPageSize);
        std::memset(data.get(), static_cast<int>(n), kPageSize);
        pages.push_back({n, std::move(data)});
    }
    return pages;
}

}  // namespace

// Pages 1 to 3 form a run, 6 and 8 stand apart, and the 0x7f fill marks what must stay untouched;
// all five buffers come back after the drain.
TEST(PageWriter, WritesRunsAndGapsAtTheirPlacesAndGivesTheBuffersBack) {
    test::TempDir dir;
    const auto path = dir / "pages";
    test::writeFile(path, std::string(10 * kPageSize, '\x7f'));
    std::unique_ptr<jet::file::File> f;
    ASSERT_EQ(jet::file::Env::system().open(path, jet::file::OpenMode::ReadWrite, f), 0);
    std::vector<PageWriter::Buffer> spares;
    {
        PageWriter writer(*f);
        writer.submit(pagesFilledWithTheirNumbers({1, 2, 3, 6}));
        writer.submit(pagesFilledWithTheirNumbers({8}));
        EXPECT_EQ(writer.drain(), 0);
        // After a successful drain the writer no longer holds page 2.
        EXPECT_FALSE(writer.holds(2));
        writer.takeSpares(spares);
    }
    // The writer's scope ends first, because it writes through the file it was given.
    f.reset();
    EXPECT_EQ(spares.size(), 5u);
    const std::string bytes = test::readFile(path);
    ASSERT_EQ(bytes.size(), 10 * kPageSize);
    for (std::uint32_t page = 0; page < 10; ++page) {
        const bool written = page == 1 || page == 2 || page == 3 || page == 6 || page == 8;
        const char expected = written ? static_cast<char>(page) : '\x7f';
        EXPECT_EQ(bytes.substr(page * kPageSize, kPageSize), std::string(kPageSize, expected))
            << "page " << page;
    }
}

TEST(PageWriter, AFailedWriteIsReportedUntilTheOwnerLooks) {
    test::TempDir dir;
    const auto path = dir / "pages";
    test::writeFile(path, std::string(4 * kPageSize, '\0'));
    std::unique_ptr<jet::file::File> f;
    // Opened for reading only, so every write reports EBADF.
    ASSERT_EQ(jet::file::Env::system().open(path, jet::file::OpenMode::Read, f), 0);  // every write fails
    {
        PageWriter writer(*f);
        writer.submit(pagesFilledWithTheirNumbers({0, 1}));
        EXPECT_EQ(writer.drain(), EBADF);
        // The error is still reported by check after drain has returned it.
        EXPECT_EQ(writer.check(), EBADF);
        // Later pages are not written, and their buffers still come back.
        writer.submit(pagesFilledWithTheirNumbers({3}));
        // Once a write has failed, later pages are skipped and drain keeps returning the same
        // error.
        EXPECT_EQ(writer.drain(), EBADF);
        std::vector<PageWriter::Buffer> spares;
        writer.takeSpares(spares);
        // Two buffers from the first submit and one from the second.
        EXPECT_EQ(spares.size(), 3u);
    }
}

// A file whose writes raise, as a failed allocation on the writer's thread
// would: the failure waits for the owner instead of ending the process.
TEST(PageWriter, AnExceptionOnItsThreadIsHandedToTheOwner) {
    // Each write throws bad_alloc; every other call succeeds and does nothing.
    struct Raising : jet::file::File {
        int read(std::uint64_t, const jet::file::MutableBuffer*, std::size_t, std::size_t& got) override {
            got = 0;
            return 0;
        }
        int write(std::uint64_t, const jet::file::ConstBuffer*, std::size_t) override { throw std::bad_alloc(); }
        int sync() override { return 0; }
        int size(std::uint64_t& bytes) override {
            bytes = 0;
            return 0;
        }
        int truncate(std::uint64_t) override { return 0; }
        int allocate(std::uint64_t, std::uint64_t) override { return 0; }
        int lock(std::uint64_t, std::uint64_t, jet::file::LockKind) override { return 0; }
        int unlock(std::uint64_t, std::uint64_t) override { return 0; }
        int id(jet::file::FileId&) override { return 0; }
    } file;
    PageWriter writer(file);
    writer.submit(pagesFilledWithTheirNumbers({0, 1}));
    // A throw becomes the kThrew code, and thrown() keeps the exception for the owner to rethrow.
    ASSERT_EQ(writer.drain(), PageWriter::kThrew);
    EXPECT_EQ(writer.check(), PageWriter::kThrew);
    ASSERT_TRUE(writer.thrown());
    EXPECT_THROW(std::rethrow_exception(writer.thrown()), std::bad_alloc);
    // Nothing more is written; the buffers still come back.
    writer.submit(pagesFilledWithTheirNumbers({3}));
    EXPECT_EQ(writer.drain(), PageWriter::kThrew);
    std::vector<PageWriter::Buffer> spares;
    writer.takeSpares(spares);
    // The buffers of both submits come back even though nothing was written.
    EXPECT_EQ(spares.size(), 3u);
}
