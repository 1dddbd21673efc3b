// Every subcommand of tolvane-cli against the one exit-status rule:
// 0 success; 1 not found, already present, or an input that cannot be read
// or loaded; 2 any other error. The table names every subcommand that
// `tolvane-cli --help` lists, so a new one cannot go without its rows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <sstream>

#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

struct Case {
    std::string command;  // the subcommand's name
    std::string args;     // shell words after it, run in the test's folder
    int status;
};

class ExitStatus : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(dir / "keys.csv", "AAAA,BBBB\nCCCC,DDDD\n");
        writeFile(dir / "bom.csv", "\xFF\xFE");
        writeFile(dir / "plain.txt", std::string(9000, 'p'));
        std::filesystem::create_directory(dir / "folder");
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
        ASSERT_EQ(run("create keys.csv reg.mdb").status, 0);
    }
    // A reader that waited on the FIFO would hang the test: `timeout` ends it
    // with its own status 124.
    RunResult run(const std::string& args) {
        return runCommand("cd " + shellQuote(dir.path().string()) + " && timeout 20 " + shellQuote(cliPath()) + " " +
                          args + " </dev/null");
    }
    TempDir dir;
};

TEST_F(ExitStatus, EverySubcommandKeepsTheRule) {
    const std::vector<Case> cases = {
        {"grid", "keys.csv", 0},
        {"grid", "missing.csv", 1},
        {"grid", "bom.csv", 1},
        {"grid", "folder", 1},
        {"grid", "fifo", 1},
        {"grid", "", 2},
        {"grid", "keys.csv >/dev/full", 2},
        {"create", "keys.csv new.mdb", 0},
        {"create", "keys.csv reg.mdb", 1},  // already present
        {"create", "missing.csv other.mdb", 1},
        {"create", "fifo other.mdb", 1},
        {"create", "keys.csv no/such/folder.mdb", 2},
        {"create", "keys.csv other.mdb --bogus", 2},
        {"append", "keys.csv reg.mdb", 0},
        {"append", "missing.csv reg.mdb", 1},
        {"append", "keys.csv missing.mdb", 1},
        {"append", "keys.csv plain.txt", 1},
        {"append", "keys.csv", 2},
        {"count", "reg.mdb", 0},
        {"count", "missing.mdb", 1},
        {"count", "plain.txt", 1},
        {"count", "folder", 1},
        {"count", "fifo", 1},
        {"count", "", 2},
        {"find", "reg.mdb AAAABBBB", 0},
        {"find", "reg.mdb NOSUCHKEY", 1},
        {"find", "missing.mdb K", 1},
        {"find", "plain.txt K", 1},
        {"find", "fifo K", 1},
        {"find", "reg.mdb", 2},
        {"add", "reg.mdb NEWKEY", 0},
        {"add", "reg.mdb AAAABBBB", 1},
        {"add", "missing.mdb K", 1},
        {"add", "plain.txt K", 1},
        {"add", "reg.mdb ''", 2},
        {"delete", "reg.mdb CCCCDDDD", 0},
        {"delete", "reg.mdb NOSUCHKEY", 1},
        {"delete", "plain.txt K", 1},
        {"delete", "reg.mdb K --id", 2},
        {"export", "keys.csv -o out.txt", 0},
        {"export", "missing.csv", 1},
        {"export", "fifo", 1},
        {"export", "keys.csv -o no/such/out.txt", 2},
        {"sql", "keys.csv --dialect=mysql", 0},
        {"sql", "missing.csv", 1},
        {"sql", "keys.csv --dialect oracle", 2},
        {"checksum", "keys.csv reg.mdb", 0},
        {"checksum", "keys.csv missing", 1},
        {"checksum", "folder", 1},
        {"checksum", "fifo", 1},
        {"checksum", "", 2},
        {"digest", "--id= -- -K", 0},
        {"digest", "A B", 2},
        {"inspect", "reg.mdb", 0},
        {"inspect", "reg.mdb Hash", 0},
        {"inspect", "reg.mdb NoSuchTable", 1},
        {"inspect", "missing.mdb", 1},
        {"inspect", "plain.txt", 1},
        {"inspect", "fifo", 1},
        {"inspect", "", 2},
        {"sqlserver", "add --connection '' K", 2},
        {"sqlserver", "rename --connection x K", 2},
        {"sqlserver", "add", 2},
        {"keygen", "5 -o gen.txt", 0},
        {"keygen", "5 --avoid missing.mdb", 1},
        {"keygen", "5 --avoid fifo", 1},
        {"keygen", "five", 2},
        {"keygen", "5 --groups 9", 2},
        {"keygen", "5 --id X", 2},
        {"verify", "keys.csv reg.mdb", 0},
        {"verify", "keys.csv reg.mdb --id Other", 1},  // every key missing
        {"verify", "missing.csv reg.mdb", 2},            // an error, never "missing"
        {"verify", "keys.csv missing.mdb", 2},
        {"verify", "keys.csv fifo", 2},
        {"verify", "keys.csv", 2},
        {"check", "reg.mdb", 0},
        {"check", "missing.mdb", 2},  // 1 means problems found
        {"check", "plain.txt", 2},
        {"check", "fifo", 2},
        {"check", "reg.mdb extra", 2},
    };
    std::set<std::string> covered;
    for (const Case& c : cases) {
        const std::string args = c.command + " " + c.args;
        const RunResult r = run(args);
        EXPECT_EQ(r.status, c.status) << args << "\n" << r.err;
        // Outcomes such as "Serial key not found!" go to standard output, errors to standard error.
        if (c.status != 0) {
            EXPECT_NE(r.out + r.err, "") << args;
        }
        covered.insert(c.command);
    }

    // Each line "  NAME  summary" of the command list names one subcommand.
    const RunResult help = run("--help");
    ASSERT_EQ(help.status, 0);
    std::istringstream lines(help.out.substr(help.out.find("Commands:")));
    std::string line;
    std::getline(lines, line);
    int listed = 0;
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        EXPECT_TRUE(covered.count(name)) << "no exit-status rows for '" << name << "'";
        ++listed;
    }
    EXPECT_GE(listed, 13);
}

TEST_F(ExitStatus, EverySubcommandHasItsOwnHelp) {
    for (const char* name : {"grid", "create", "append", "count", "find", "add", "delete", "export", "sql",
                             "checksum", "digest", "inspect", "sqlserver", "keygen", "verify", "check"}) {
        const RunResult r = run(std::string(name) + " --help");
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out.rfind(std::string("Usage: tolvane-cli ") + name, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "") << name;
    }
    // After "--", "--help" is an operand: here the key whose digest is printed.
    const RunResult key = run("digest -- --help");
    EXPECT_EQ(key.status, 0);
    EXPECT_EQ(key.out.size(), 129u);
}

}  // namespace
}  // namespace tolvane::test
