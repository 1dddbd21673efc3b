// The pager: bounded memory over large files, pages past the end, writes in
// page order, and failed writes reported with the system's reason.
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

TEST(JetPager, FortyThousandPagesAppendedAndScannedInBoundedMemory) {
    TempDir dir;
    const std::string path = (dir / "big.db").string();
    std::ofstream(path).close();
    constexpr uint32_t kPages = 40000;
    {
        Pager pager(path, OpenMode::ReadWrite, 256);
        for (uint32_t i = 0; i < kPages; ++i) {
            Pager::NewPage p = pager.appendPage();
            ASSERT_EQ(p.number, i);
            putLe32(p.bytes, i * 7 + 1);
            ASSERT_LE(pager.cachedPages(), 256u);
        }
        EXPECT_EQ(pager.pageCount(), kPages);
        pager.flush();
    }
    EXPECT_EQ(std::filesystem::file_size(path), uintmax_t(kPages) * kPageSize);
    Pager pager(path, OpenMode::ReadOnly, 256);
    ASSERT_EQ(pager.pageCount(), kPages);
    for (uint32_t i = 0; i < kPages; ++i) {
        ASSERT_EQ(le32(pager.page(i)), i * 7 + 1);
        ASSERT_LE(pager.cachedPages(), 256u);
    }
}

TEST(JetPager, ChangedPagesReachTheFileOnlyThroughFlush) {
    TempDir dir;
    const std::string path = (dir / "p.db").string();
    test::writeFile(path, std::string(3 * kPageSize, '\0'));
    Pager writer(path, OpenMode::ReadWrite);
    writer.writablePage(2)[100] = 0xAB;
    EXPECT_EQ(Pager(path, OpenMode::ReadOnly).page(2)[100], 0);
    writer.flush();
    EXPECT_EQ(Pager(path, OpenMode::ReadOnly).page(2)[100], 0xAB);
}

TEST(JetPager, ErrorsNameThePageOrTheReason) {
    TempDir dir;
    const std::string path = (dir / "p.db").string();
    test::writeFile(path, std::string(2 * kPageSize + 100, '\0'));  // a partial page is no page
    Pager ro(path, OpenMode::ReadOnly);
    EXPECT_EQ(ro.pageCount(), 2u);
    EXPECT_NE(errorOf([&] { ro.page(2); }).find("page 2 is past the end"), std::string::npos);
    EXPECT_NE(errorOf([&] { ro.page(4000000); }).find("page 4000000"), std::string::npos);
    EXPECT_NE(errorOf([&] { ro.writablePage(0); }).find("read-only"), std::string::npos);
    EXPECT_NE(errorOf([&] { ro.appendPage(); }).find("read-only"), std::string::npos);
    EXPECT_NE(errorOf([&] { Pager((dir / "none.db").string(), OpenMode::ReadOnly); }).find("No such file or directory"),
              std::string::npos);
    if (std::filesystem::exists("/dev/full")) {
        Pager full("/dev/full", OpenMode::ReadWrite);
        full.appendPage();
        const std::string error = errorOf([&] { full.flush(); });
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace tolvane::jet
