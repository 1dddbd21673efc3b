// tolvane-cli keygen, verify and --skip-existing, run as a user would run them.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "RegFileTestSupport.h"
#include "regfile/Messages.h"
#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

namespace text = regfile::text;

// Runs the built tolvane-cli with args pasted in unquoted, so callers quote paths with q(). Stdin
// comes from /dev/null so no prompt can wait for input.
RunResult cli(const std::string& args) { return runCommand(shellQuote(cliPath()) + " " + args + " </dev/null"); }
std::string q(const std::filesystem::path& p) { return shellQuote(p.string()); }

// Splits CR LF text into lines and flags any text left after the last CR LF. For "A\r\nB\r\n" it
// returns {"A","B"} with start ending at 6, the size.
std::vector<std::string> linesOf(const std::string& crlfText) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = crlfText.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(crlfText.substr(start, end - start));
    EXPECT_EQ(start, crlfText.size()) << "text after the last CR LF";
    return lines;
}

// dir is declared before reg, so it is built first and reg can be formed from it.
class KeyListCliTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path reg = dir / "reg.mdb";
};

TEST_F(KeyListCliTest, KeygenWritesKeyLinesThatImportIntoOneColumnPerGroup) {
    // Four groups of three characters joined by hyphens make 4·3 + 3 = 15 characters per line,
    // with hyphens at 3, 7 and 11.
    auto r = cli("keygen 500 --groups 4 --length 3 --alphabet ABCDEFGH -o " + q(dir / "keys.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const auto lines = linesOf(readFile(dir / "keys.txt"));
    ASSERT_EQ(lines.size(), 500u);
    // Putting the lines in a set proves all 500 keys differ.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 500u);
    for (const auto& line : lines) {
        ASSERT_EQ(line.size(), 15u) << line;
        EXPECT_EQ(line.find_first_not_of("ABCDEFGH-"), std::string::npos) << line;
        EXPECT_EQ(line[3], '-');
        EXPECT_EQ(line[11], '-');
    }
    r = cli("grid " + q(dir / "keys.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The first output line is "5 501", matching four group columns plus one and 500 rows plus
    // one, the extra column and row as setGrid lays them out.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "5 501");

    // Standard output by default, the default shape.
    r = cli("keygen 2");
    // The default shape gives 19 bytes per line: 17 key characters, then CR LF at offsets 17 and
    // 18.
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), 2 * 19u);
    EXPECT_EQ(r.out.substr(17, 2), "\r\n");
}

// Refused arguments end with status 2 and empty stdout. Cases with a text must print it exactly,
// and the others must print the keygen usage.
TEST_F(KeyListCliTest, KeygenRefusesAndAvoids) {
    const struct {
        const char* args;
        const char* error;
    } refused[] = {
        {"keygen 0", "The number of keys must be from 1 to 10,000,000.\n"},
        {"keygen 9 --groups 1 --length 3 --alphabet AB",
         "Keys of 3 characters over an alphabet of 2 give only 8 different keys, fewer than the 9 asked for.\n"},
        {"keygen 3 --alphabet 'AB C'", "The alphabet may hold only printable ASCII characters, no blanks.\n"},
        {"keygen", nullptr},
        {"keygen 3x", nullptr},
        {"keygen 3 --groups", nullptr},
        {"keygen 3 --id Pro", nullptr},  // an ID string belongs to --avoid
    };
    for (const auto& c : refused) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        if (c.error) EXPECT_EQ(r.err, c.error) << c.args;
        else EXPECT_NE(r.err.find("Usage: tolvane-cli keygen COUNT"), std::string::npos) << c.args;
    }

    // Six of the eight keys over "AB" are in the file: the other two come out.
    writeFile(dir / "six.txt", "AAA\r\nAAB\r\nABA\r\nABB\r\nBAA\r\nBAB\r\n");
    // The file holds six of the eight keys over "AB", hashed with ID "Pro". Only BBA and BBB are
    // left.
    ASSERT_EQ(cli("create " + q(dir / "six.txt") + " " + q(reg) + " --id Pro").status, 0);
    // Getting exactly BBA and BBB with --id ' Pro' shows the leading blank is trimmed. Otherwise
    // no stored digest would match and any two of the eight keys could come out.
    auto r = cli("keygen 2 --groups 1 --length 3 --alphabet AB --avoid " + q(reg) + " --id ' Pro'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = linesOf(r.out);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), (std::set<std::string>{"BBA", "BBB"}));
    // Three keys are asked for with only two left, so keygen refuses with status 2.
    r = cli("keygen 3 --groups 1 --length 3 --alphabet AB --avoid " + q(reg) + " --id Pro");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Only 2 different keys"), std::string::npos) << r.err;
    // A bad --avoid file ends with status 1 and the registration-file error, not the usage status
    // 2.
    r = cli("keygen 3 --avoid " + q(dir / "six.txt"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, text::kNotRegFile.toStdString() + "\n");
}

TEST_F(KeyListCliTest, VerifyPrintsTheMissingKeyLinesAndCounts) {
    // known.csv becomes a file with two keys and no --id. check.csv repeats EEEE,FFFF, and each
    // occurrence is counted and printed, giving 4 checked, 2 found and 2 missing.
    writeFile(dir / "known.csv", "AAAA,BBBB\nCCCC,DDDD\n");
    ASSERT_EQ(cli("create " + q(dir / "known.csv") + " " + q(reg)).status, 0);
    writeFile(dir / "check.csv", "CCCC,DDDD\nEEEE,FFFF\nAAAA,BBBB\nEEEE,FFFF\n");
    auto r = cli("verify " + q(dir / "check.csv") + " " + q(reg));
    // Status 1 when any key is missing.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "EEEE-FFFF\r\nEEEE-FFFF\r\n");
    EXPECT_EQ(r.err, "4 keys checked: 2 in the registration file, 2 missing\n");

    // Every key is found with --id FullVersion, so create without --id hashed with that ID. Status
    // is 0 when nothing is missing.
    r = cli("verify " + q(dir / "known.csv") + " " + q(reg) + " --id FullVersion");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "2 keys checked: 2 in the registration file, 0 missing\n");
    // The ID string as typed: create trimmed its own, so a blank finds nothing.
    r = cli("verify " + q(dir / "known.csv") + " " + q(reg) + " --id 'FullVersion '");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "AAAA-BBBB\r\nCCCC-DDDD\r\n");

    // A second argument that is no registration file gives the error text. A missing key list or a
    // missing argument ends with status 2.
    EXPECT_EQ(cli("verify " + q(dir / "check.csv") + " " + q(dir / "known.csv")).err, text::kNotRegFile.toStdString() + "\n");
    EXPECT_EQ(cli("verify " + q(dir / "none.csv") + " " + q(reg)).status, 2);
    EXPECT_EQ(cli("verify " + q(reg)).status, 2);
}

TEST_F(KeyListCliTest, SkipExistingWritesEachKeyOnceAndSaysHowManyItSkipped) {
    // Five lines with three different keys: K1 and K2 repeat, so 2 are skipped.
    writeFile(dir / "repeats.csv", "K1\nK2\nK1\nK3\nK2\n");
    auto r = cli("create " + q(dir / "repeats.csv") + " " + q(reg) + " --skip-existing");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 keys skipped: already in the registration file or earlier in the key list\n" +
                         text::kCreated.toStdString() + "\n");
    // Only first occurrences are stored, in list order.
    EXPECT_EQ(exportedDigests(reg), (std::vector<std::string>{digestOf("K1", "FullVersion"),
                                                              digestOf("K2", "FullVersion"),
                                                              digestOf("K3", "FullVersion")}));
    // K4 is new, K3 and K1 are already stored, K4 repeats and K5 is new: 3 skipped and 2 added,
    // for 5 rows. The blanks around the ID are trimmed, or K3 and K1 would not match.
    writeFile(dir / "more.csv", "K4\nK3\nK4\nK5\nK1\n");
    r = cli("append " + q(dir / "more.csv") + " " + q(reg) + " --skip-existing --id ' FullVersion '");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 keys skipped: already in the registration file or earlier in the key list\n" +
                         text::kUpdated.toStdString() + "\n");
    EXPECT_EQ(mdbCount(reg), 5);
    // Without the option nothing is looked up, as before.
    ASSERT_EQ(cli("append " + q(dir / "more.csv") + " " + q(reg)).status, 0);
    EXPECT_EQ(mdbCount(reg), 10);
    // A file that is no registration file is refused before anything is written.
    writeFile(dir / "plain.txt", std::string(9000, 'p'));
    r = cli("append " + q(dir / "more.csv") + " " + q(dir / "plain.txt") + " --skip-existing");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, text::kNotRegFile.toStdString() + "\n");
    EXPECT_EQ(readFile(dir / "plain.txt"), std::string(9000, 'p'));
}

}  // namespace
}  // namespace tolvane::test
