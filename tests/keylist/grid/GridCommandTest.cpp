// tolvane-cli grid: the exact output that scripts rely on.
#include <gtest/gtest.h>

#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

RunResult grid(const std::filesystem::path& file) {
    return runCommand(shellQuote(cliPath()) + " grid " + shellQuote(file.string()));
}

TEST(GridCommand, PrintsCountsAndEscapedRows) {
    TempDir dir;
    writeFile(dir / "k.csv", "a\\b,\"c\tt\"\r\nd\ve,\xE9\r\n\r\n");
    const RunResult r = grid(dir / "k.csv");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "3 4\na\\\\b\tc\\tt\nd\\r\\ne\t\xC3\xA9\n\t\n");
    EXPECT_EQ(r.err, "");
    // Rows shorter than the widest one still print every column.
    writeFile(dir / "wide.csv", "A\n,,,X\nB\n");
    EXPECT_EQ(grid(dir / "wide.csv").out, "5 4\nA\t\t\t\n\t\t\tX\nB\t\t\t\n");
}

TEST(GridCommand, ImportErrorGoesToStderrWithStatusOne) {
    TempDir dir;
    writeFile(dir / "bom.csv", "\xFF\xFE");
    for (const auto& file : {dir / "bom.csv", dir / "missing.csv"}) {
        const RunResult r = grid(file);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Cannot load data!\n\nFile must be in CSV (Text) format!\n");
    }
}

TEST(GridCommand, MissingArgumentIsAUsageError) {
    const RunResult r = runCommand(shellQuote(cliPath()) + " grid");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("grid FILE"), std::string::npos);
}

TEST(GridCommand, AnOutputThatCannotBeWrittenIsAnError) {
    // More than one output buffer, so the write fails before the last flush.
    TempDir dir;
    std::string keys;
    for (int i = 0; i < 20000; ++i) keys += "KEY" + std::to_string(i) + "-ABCDE-FGHIJ\n";
    writeFile(dir / "k.csv", keys);
    const RunResult r = runCommand(shellQuote(cliPath()) + " grid " + shellQuote((dir / "k.csv").string()) + " >/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tolvane-cli grid: cannot write the output\n");
}

}  // namespace
}  // namespace tolvane::test
