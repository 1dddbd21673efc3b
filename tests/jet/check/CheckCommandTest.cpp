// tolvane-cli check: "ok" and 0, one line per problem and 1, or 2 with the
// reason when the file cannot be read at all.
#include <gtest/gtest.h>

#include "../write/RegistrationFiles.h"
#include "jet/format/Format.h"
#include "support/TestPaths.h"

namespace tolvane::jet {
namespace {

test::RunResult check(const std::string& path) { return test::runCommand(test::cliPath() + " check " + test::shellQuote(path)); }

TEST(CheckCommand, SaysOkOrListsTheProblemsOrRefuses) {
    test::TempDir dir;
    const std::string path = testing::newRegistrationFile(dir / "reg file.mdb");
    testing::appendRows(path, 50);
    test::RunResult r = check(path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ok\n");

    std::string bytes = test::readFile(path);
    putLe32(reinterpret_cast<uint8_t*>(bytes.data() + 24 * kPageSize + tdef::kRowCount), 7);  // Hash's definition
    test::writeFile(path, bytes);
    r = check(path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "table Hash: its definition says 7 rows, a scan finds 50\n");

    r = check((dir / "missing.mdb").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("missing.mdb"), std::string::npos) << r.err;

    r = test::runCommand(test::cliPath() + " check");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: tolvane-cli check FILE"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tolvane::jet
