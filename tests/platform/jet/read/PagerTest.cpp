// The reader's pager: bounded memory over large files, read-ahead, pages
// past the end, and failed reads reported with the system's reason.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/jet/Pager.h"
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
    EXPECT_NE(errorOf([&] { Pager((dir / "none.db").string(), OpenMode::ReadOnly); }).find("No such file or directory"),
              std::string::npos);
}

}  // namespace
}  // namespace tolvane::jet
