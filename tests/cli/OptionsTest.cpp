// The option parser of tolvane-cli, on the forms a user may write.
#include <gtest/gtest.h>

#include "cli/Options.h"

namespace tolvane::cli {
namespace {

const CommandSyntax kSpec{.name = "demo",
                        .operands = "IN [MORE]",
                        .summary = "a demonstration",
                        .options = {{.name = "id", .valueName = "S", .help = "an ID"},
                                    {.name = "force", .help = "a flag"},
                                    {.name = "output", .valueName = "OUT", .help = "out", .shortName = 'o'}},
                        .minOperands = 1,
                        .maxOperands = 2};

Arguments parse(std::vector<std::string> args) { return parseArguments(kSpec, args); }

TEST(Options, AcceptsEveryFormOfAValueAndEndsOptionsAtDoubleDash) {
    struct Case {
        std::vector<std::string> args;
        std::string id;  // "<none>" when not given
        std::vector<std::string> operands;
    };
    const std::vector<Case> cases = {
        {{"A", "--id", "x"}, "x", {"A"}},
        {{"--id=x", "A"}, "x", {"A"}},
        {{"--id=", "A"}, "", {"A"}},
        {{"--id", "", "A"}, "", {"A"}},
        {{"--id=a=b", "A"}, "a=b", {"A"}},
        {{"--id", "--force", "A"}, "--force", {"A"}},  // a value may look like an option
        {{"--id=1", "A", "--id=2"}, "2", {"A"}},       // the last one counts
        {{"--", "--id=x", "-o"}, "<none>", {"--id=x", "-o"}},
        {{"-", "A"}, "<none>", {"-", "A"}},
    };
    for (const Case& c : cases) {
        const Arguments a = parse(c.args);
        EXPECT_EQ(a.has("id") ? a.value("id") : "<none>", c.id) << c.args.front();
        EXPECT_EQ(a.operands(), c.operands) << c.args.front();
    }
    const Arguments a = parse({"-o", "f", "--force", "A", "--output=g"});
    EXPECT_TRUE(a.has("force"));
    EXPECT_EQ(a.value("output"), "g");
    EXPECT_EQ(parse({"A"}).value("id", "FullVersion"), "FullVersion");
}

TEST(Options, RefusesWhatTheSpecDoesNotAllow) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"A", "--bogus"}, "unknown option '--bogus'"},
        {{"A", "--bogus=1"}, "unknown option '--bogus'"},
        {{"A", "-x"}, "unknown option '-x'"},
        {{"A", "--id"}, "--id needs a value"},
        {{"A", "-o"}, "-o needs a value"},
        {{"A", "--force=yes"}, "--force takes no value"},
        {{}, "operands missing"},
        {{"A", "B", "C"}, "too many operands"},
    };
    for (const auto& [args, why] : cases) {
        try {
            parse(args);
            ADD_FAILURE() << "accepted: " << why;
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), why);
        }
    }
}

TEST(Options, HelpComesBeforeDoubleDashOnlyAndListsEveryOption) {
    EXPECT_TRUE(wantsHelp({"A", "--help"}));
    EXPECT_TRUE(wantsHelp({"-h"}));
    EXPECT_FALSE(wantsHelp({"--", "--help"}));
    EXPECT_EQ(usageLine(kSpec), "demo IN [MORE] [--id S] [--force] [-o OUT]");
    const std::string help = helpText(kSpec);
    for (const char* part : {"Usage: tolvane-cli demo IN [MORE]", "a demonstration", "--id S", "--force",
                             "-o, --output OUT", "--help"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace tolvane::cli
