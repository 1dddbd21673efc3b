// tolvane-cli's registration-file subcommands, run as a user would run them.
#include <gtest/gtest.h>

#include "RegFileTestSupport.h"
#include "jet/file/PathText.h"
#include "regfile/Messages.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <filesystem>

namespace tolvane::test {
namespace {

namespace text = regfile::text;

// stdin comes from /dev/null, so no command can wait for input. args are spliced in raw, so
// callers must quote any paths in them.
RunResult cli(const std::string& args) { return runCommand(shellQuote(cliPath()) + " " + args + " </dev/null"); }
// The path goes through the same text conversion jet::file uses, then it is quoted for the shell.
std::string q(const std::filesystem::path& p) { return shellQuote(jet::file::pathText(p)); }
// Each message printed by the CLI is one line ending in a newline.
std::string line(const QString& s) { return s.toStdString() + "\n"; }

class RegfileCliTest : public ::testing::Test {
protected:
    // Three rows with one repeated pair, so a fresh create counts 3 even though only two keys are
    // distinct.
    void SetUp() override { writeFile(keys, "AAAA,BBBB\nCCCC,DDDD\nAAAA,BBBB\n"); }
    TempDir dir;
    // dir is declared before these members, so it is constructed first and its path is ready for
    // their initializers.
    std::filesystem::path keys = dir / "keys.csv";
    // The space in the name checks that paths survive quoting.
    std::filesystem::path reg = dir / "reg file.mdb";
};

TEST_F(RegfileCliTest, CreateAppendCountWithTrimmedId) {
    auto r = cli("create " + q(keys) + " " + q(reg) + " --id '  Pro '");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, line(text::kCreated));
    EXPECT_EQ(r.err, "");  // no progress when stderr is no terminal
    // The expected digests use "Pro" without its spaces, which shows create trims the id. Repeated
    // rows are kept, in file order.
    EXPECT_EQ(exportedDigests(reg),
              (std::vector<std::string>{digestOf("AAAABBBB", "Pro"), digestOf("CCCCDDDD", "Pro"),
                                        digestOf("AAAABBBB", "Pro")}));
    r = cli("append " + q(keys) + " " + q(reg) + " --id Pro");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, line(text::kUpdated));
    r = cli("count " + q(reg));
    EXPECT_EQ(r.status, 0);
    // 3 created plus 3 appended makes 6.
    EXPECT_EQ(r.out, "6\n");
    // find takes the ID string as typed.
    EXPECT_EQ(cli("find " + q(reg) + " CCCCDDDD --id Pro").status, 0);
    r = cli("find " + q(reg) + " CCCCDDDD --id ' Pro'");
    // ' Pro' is not trimmed by find, so its digest differs and nothing matches.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, line(text::kKeyNotFound));
}

TEST_F(RegfileCliTest, CreateRefusesAnExistingFileWithoutForce) {
    writeFile(reg, "precious");
    auto r = cli("create " + q(keys) + " " + q(reg));
    EXPECT_EQ(r.status, 1);  // already present
    EXPECT_NE(r.err, "");
    EXPECT_EQ(readFile(reg), "precious");
    // A key list that does not load leaves the old file in place, even with --force.
    r = cli("create " + q(dir / "missing.csv") + " " + q(reg) + " --force");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot load data!\n\nFile must be in CSV (Text) format!\n");
    EXPECT_EQ(readFile(reg), "precious");
    // With a list that loads, --force replaces the old bytes with the 3 rows.
    r = cli("create " + q(keys) + " " + q(reg) + " --force");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cli("count " + q(reg)).out, "3\n");
}

// directory_iterator gives no order, so the names are sorted before they are compared.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(RegfileCliTest, CreateForceReplacesTheFileAndLeavesNothingBeside) {
    writeFile(reg, "precious");
    const auto r = cli("create " + q(keys) + " " + q(reg) + " --force");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cli("count " + q(reg)).out, "3\n");
    // No staging file or journal stays beside it.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"keys.csv", "reg file.mdb"}));
}

TEST_F(RegfileCliTest, CreateForceThroughALinkReplacesTheFileItNames) {
#ifdef _WIN32
    GTEST_SKIP() << "a symbolic link needs a privilege on Windows that a test cannot count on";
#endif
    const auto real = dir / "real.mdb", link = dir / "link.mdb";
    writeFile(real, "precious");
    std::filesystem::create_symlink(real, link);
    const auto r = cli("create " + q(keys) + " " + q(link) + " --force");
    ASSERT_EQ(r.status, 0) << r.err;
    // The link is left as a link, and the file it names receives the rows.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(cli("count " + q(real)).out, "3\n");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"keys.csv", "link.mdb", "real.mdb"}));
}

TEST_F(RegfileCliTest, AddDeleteFindWithExitCodes) {
    ASSERT_EQ(cli("create " + q(keys) + " " + q(reg)).status, 0);
    struct Step {
        std::string args;
        int status;
        QString out;
    };
    // Each step runs on the file as the previous steps left it. AAAABBBB is present twice, so one
    // delete still leaves a row to find. Deleting with --id FullVersion then removes the second
    // one, so the default id reaches the same rows as FullVersion.
    const std::vector<Step> steps = {
        {"add " + q(reg) + " NEWKEY", 0, text::kKeyAdded},
        {"add " + q(reg) + " NEWKEY", 1, text::kKeyExists},
        {"find " + q(reg) + " NEWKEY", 0, QStringLiteral("Serial key found!")},
        {"find " + q(reg) + " NEWKEY --id Other", 1, text::kKeyNotFound},
        {"delete " + q(reg) + " AAAABBBB", 0, text::kKeyDeleted},  // present twice
        {"find " + q(reg) + " AAAABBBB", 0, QStringLiteral("Serial key found!")},
        {"delete " + q(reg) + " AAAABBBB --id FullVersion", 0, text::kKeyDeleted},
        {"delete " + q(reg) + " AAAABBBB", 1, text::kKeyNotFound},
    };
    for (const auto& s : steps) {
        const auto r = cli(s.args);
        EXPECT_EQ(r.status, s.status) << s.args << "\n" << r.err;
        EXPECT_EQ(r.out, line(s.out)) << s.args;
    }
    // 3 created, plus NEWKEY, minus both AAAABBBB rows leaves 2.
    EXPECT_EQ(cli("count " + q(reg)).out, "2\n");
}

TEST_F(RegfileCliTest, FailuresLeaveEveryFileAsItWas) {
    writeFile(dir / "plain.txt", std::string(9000, 'p'));
    const auto plain = q(dir / "plain.txt");
    // Status 1: a file that is no registration file or is not there; 2: a bad command line.
    const std::vector<std::pair<std::string, int>> failing = {
        {"count " + plain, 1}, {"find " + plain + " K", 1}, {"add " + plain + " K", 1},
        {"delete " + plain + " K", 1}, {"append " + q(keys) + " " + plain, 1},
        {"count " + q(dir / "missing.mdb"), 1}, {"count", 2}, {"add " + plain, 2},
        {"create " + q(keys) + " " + q(reg) + " --bogus", 2}};
    // Each failure must say something on stderr and print nothing on stdout.
    for (const auto& [args, status] : failing) {
        const auto r = cli(args);
        EXPECT_EQ(r.status, status) << args;
        EXPECT_NE(r.err, "") << args;
        EXPECT_EQ(r.out, "") << args;
    }
    EXPECT_EQ(readFile(dir / "plain.txt"), std::string(9000, 'p'));
    // Because of --bogus, create fails before reg is made.
    EXPECT_FALSE(std::filesystem::exists(reg));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.mdb"));
}

TEST_F(RegfileCliTest, PathsAreTakenByteForByte) {
    // A name whose bytes are no UTF-8 opens exactly that file, for the key
    // list and the registration file alike.
    const std::string latin1 = "caf\xe9";
    writeFile(dir / (latin1 + ".csv"), "AAAA,BBBB\n");
    const auto file = dir / (latin1 + ".mdb");
    auto r = cli("create " + q(dir / (latin1 + ".csv")) + " " + q(file));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(file));
    // The three entries are keys.csv and the two Latin-1 files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // nothing else was made
    EXPECT_EQ(cli("append " + q(keys) + " " + q(file)).status, 0);
    EXPECT_EQ(cli("add " + q(file) + " NEWKEY").status, 0);
    r = cli("count " + q(file));
    // 1 created, plus 3 appended, plus NEWKEY makes 5.
    EXPECT_EQ(r.out, "5\n") << r.err;
}

TEST_F(RegfileCliTest, NamesOutsideTheCodePageOpenTheFilesTheyName) {
    // Cyrillic and CJK are in no 8-bit code page with Latin letters: on
    // Windows such a name survives only as UTF-16, from the command line to
    // the file opened.
    const std::string name = "ключи 鍵";
    // pathFromText turns the UTF-8 text into a path for this platform.
    const auto list = dir.path() / jet::file::pathFromText(name + ".csv");
    const auto file = dir.path() / jet::file::pathFromText(name + ".mdb");
    writeFile(list, "AAAA,BBBB\n");
    auto r = cli("create " + q(list) + " " + q(file));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // nothing else was made
    EXPECT_EQ(cli("add " + q(file) + " NEWKEY").status, 0);
    EXPECT_EQ(cli("find " + q(file) + " AAAABBBB").status, 0);
    // check prints "ok" for a consistent file.
    EXPECT_EQ(cli("check " + q(file)).out, "ok\n");
    r = cli("count " + q(file));
    // 1 created plus NEWKEY makes 2.
    EXPECT_EQ(r.out, "2\n") << r.err;
    r = cli("count " + q(dir.path() / jet::file::pathFromText(name + "x.mdb")));
    // The missing file's name must appear in the error, unchanged.
    EXPECT_NE(r.err.find(name + "x.mdb"), std::string::npos) << r.err;  // the message names the file as typed
}

TEST_F(RegfileCliTest, ReadOnlyFileIsRefused) {
    ASSERT_EQ(cli("create " + q(keys) + " " + q(reg)).status, 0);
    const std::string before = readFile(reg);
    {
        // The file is pinned only while pin lives. Writes are refused inside this block, and reads
        // still work.
        ImmutableFile pin(reg);
        auto r = cli("append " + q(keys) + " " + q(reg));
        // append and add report different messages, but both end with status 2.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, line(text::kDiskWriteError));
        r = cli("add " + q(reg) + " NEWKEY");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, line(text::kCannotWrite));
        EXPECT_EQ(cli("find " + q(reg) + " AAAABBBB").status, 0);  // reading still works
    }
    // Neither refused write changed a byte of the file.
    EXPECT_EQ(readFile(reg), before);
}

// A file-size limit stands in for a full disk: append fails, and its
// message says how many rows the file holds, which are the rows written
// before the failure (so nobody retries a batch blindly).
TEST_F(RegfileCliTest, AFailedAppendSaysHowManyRowsTheFileHolds) {
    ASSERT_EQ(cli("create " + q(keys) + " " + q(reg)).status, 0);
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "KEY" + std::to_string(i) + "\n";
    writeFile(dir / "many.txt", many);
    // The limit is the file's current size plus 1 MiB, counted in 512-byte blocks. That leaves
    // room for some of the 20000 rows but not all of them.
    const auto limitBlocks = (std::filesystem::file_size(reg) + 1024 * 1024) / 512;
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto r = runCommand("trap '' XFSZ; ulimit -f " + std::to_string(limitBlocks) + "; " + shellQuote(cliPath()) +
                              " append " + q(dir / "many.txt") + " " + q(reg) + " </dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    const auto held = cli("count " + q(reg)).out;
    ASSERT_FALSE(held.empty());
    const long long rows = std::stoll(held);
    // More than 3 rows means some appended rows were committed; fewer than 20003 means the append
    // stopped short.
    EXPECT_GT(rows, 3);
    EXPECT_LT(rows, 20003);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    // The row count in the message must match what a separate count run finds in the file.
    EXPECT_NE(r.err.find(" The file holds " + std::to_string(rows) + " rows.\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tolvane::test
