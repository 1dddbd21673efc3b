// tolvane-cli export and sql on key files that do not load and on bad
// arguments.
#include <gtest/gtest.h>

#include "support/TestPaths.h"

namespace tolvane::keylist {
namespace {

using test::cliPath;
using test::runCommand;
using test::shellQuote;

TEST(ExportCliErrors, ReportBadKeyFilesAndArguments) {
    test::TempDir dir;
    // A key file that does not exist fails the load with status 1, unlike the argument errors
    // below, which give 2.
    const auto r = runCommand(shellQuote(cliPath()) + " sql " + shellQuote((dir / "missing.csv").string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot load data!"), std::string::npos) << r.err;

    test::writeFile(dir / "k.txt", "KEY\r\n");
    for (const std::string args : {"sql k.txt --dialect oracle", "export k.txt --bogus", "sql", "export k.txt -o"}) {
        // Run from the temporary directory, so the bare "k.txt" in the arguments names the file
        // written there.
        const auto bad = runCommand("cd " + shellQuote(dir.path().string()) + " && " + shellQuote(cliPath()) + " " + args);
        EXPECT_EQ(bad.status, 2) << args;
        EXPECT_NE(bad.err.find("Usage:"), std::string::npos) << args;
    }
    // The output path lies in a directory "no" that does not exist, so the file cannot be created;
    // that gives status 2.
    const auto cannot = runCommand(shellQuote(cliPath()) + " export " + shellQuote((dir / "k.txt").string()) +
                                   " -o " + shellQuote((dir / "no" / "x.txt").string()));
    EXPECT_EQ(cannot.status, 2);
    EXPECT_NE(cannot.err.find("Cannot create file"), std::string::npos);
}

}  // namespace
}  // namespace tolvane::keylist
