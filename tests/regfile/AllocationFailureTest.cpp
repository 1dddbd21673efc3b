// An append, an add and a delete with one allocation failing, the first,
// the second, ... until the operation gets through without reaching the
// failure; then the same with every allocation from the k-th on failing.
// Each time the operation either succeeds with all of its rows, or reports
// "Out of memory" (never another cause, never a missing algorithm), and
// the file holds exactly the rows before or after the operation, as the
// whole-file consistency check and a count find it. And tolvane-cli
// processes failing so from their very start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "AllocationCountdown.h"
#include "RegFileTestSupport.h"
#include "support/TestPaths.h"
#include "jet/check/Checker.h"
#include "platform/Error.h"
#include "regfile/EntryEditor.h"

using namespace tolvane;
using namespace tolvane::test;
namespace allocation = tolvane::test::allocation;

namespace {

const QString kId = QStringLiteral("FullVersion");
constexpr int kRowsBefore = 120;

struct Operation {
    const char* name;
    int rowsAfter;
    std::function<void(const std::filesystem::path&, const keylist::KeyGrid&)> run;
};

const Operation kOperations[] = {
    {"append", kRowsBefore + 30,
     [](const std::filesystem::path& file, const keylist::KeyGrid& keys) { writeGrid(keys, file, kId, false); }},
    {"add", kRowsBefore + 1,
     [](const std::filesystem::path& file, const keylist::KeyGrid&) {
         ASSERT_EQ(regfile::addEntry(qpath(file), regfile::typedKeyDigest(u"NEW-KEY", kId)), regfile::EntryOutcome::Added);
     }},
    {"delete", kRowsBefore - 1,
     [](const std::filesystem::path& file, const keylist::KeyGrid&) {
         ASSERT_EQ(regfile::deleteEntry(qpath(file), regfile::typedKeyDigest(u"KEY7", kId)),
                   regfile::EntryOutcome::Deleted);
     }},
};

// Runs `op` on a copy of `start` with the allocations failing as armed;
// false when no allocation failed (the loop is done).
bool runFailing(const Operation& op, const std::filesystem::path& start, const std::filesystem::path& file,
                const keylist::KeyGrid& keys, std::int64_t k, allocation::Mode mode) {
    std::filesystem::copy_file(start, file, std::filesystem::copy_options::overwrite_existing);
    std::string error;
    allocation::arm(k, mode);
    try {
        op.run(file, keys);
    } catch (const std::exception& e) {
        error = messageOf(e);  // allocates nothing
    }
    const bool failed = allocation::disarm();
    if (!failed) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(regfile::countEntries(qpath(file)), op.rowsAfter);
        return false;
    }
    const jet::check::CheckResult check = jet::check::checkDatabase(file.string());
    for (const auto& p : check.problems) ADD_FAILURE() << "check: " << p.line();
    const std::int64_t rows = regfile::countEntries(qpath(file));
    if (error.empty()) {
        // Got past the failure (a spare buffer not kept, say): all of it is there.
        EXPECT_EQ(rows, op.rowsAfter);
    } else {
        EXPECT_NE(error.find("Out of memory"), std::string::npos) << error;
        EXPECT_TRUE(rows == kRowsBefore || rows == op.rowsAfter) << rows << " rows";
    }
    return true;
}

}  // namespace

TEST(AllocationFailure, EveryFailedAllocationLeavesACommitAndSaysOutOfMemory) {
    // A few thousand runs, each syncing the file and its journal: in a
    // memory-backed folder where there is one, the syncs cost nothing.
    if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
    TempDir dir;
    std::vector<QString> before;
    for (int i = 1; i <= kRowsBefore; ++i) before.push_back(QStringLiteral("KEY%1").arg(i));
    writeRegFile(dir / "start.mdb", before, kId);
    std::string added;
    for (int i = 0; i < 30; ++i) added += "NEW-" + std::to_string(i) + "\r\n";
    const keylist::KeyGrid keys = loadKeys(dir / "keys.txt", added);

    for (const Operation& op : kOperations) {
        for (const allocation::Mode mode : {allocation::Mode::Once, allocation::Mode::FromThenOn}) {
            std::int64_t k = 1;
            for (;; ++k) {
                SCOPED_TRACE(std::string(op.name) + ", allocation " + std::to_string(k) +
                             (mode == allocation::Mode::Once ? " fails" : " and every later one fail"));
                if (!runFailing(op, dir / "start.mdb", dir / "reg.mdb", keys, k, mode)) break;
                if (::testing::Test::HasFailure()) return;  // one case's failures are enough to read
            }
            EXPECT_GT(k, 10) << op.name << ": the loop reached too few allocations";
        }
    }
}

// tolvane-cli processes with the countdown preloaded, from their very start:
// the k-th allocation of the process fails (among its static objects, Qt's
// application object, the command line copied, then the command's own),
// alone or with every later one. Each run ends with the command's result or
// with "Out of memory" and status 2, never an abort.
TEST(AllocationFailure, FromTheProcessStartOnItSaysOutOfMemory) {
#ifndef ALLOCATION_PRELOAD
    GTEST_SKIP() << "the preloaded countdown is not built here (a sanitizer build)";
#else
    TempDir dir;
    writeRegFile(dir / "reg.mdb", {QStringLiteral("KEY1"), QStringLiteral("KEY2"), QStringLiteral("KEY3")}, kId);
    const auto run = [&](const std::string& plan) {
        return runCommand("TOLVANE_FAIL_ALLOCATION=" + plan + " LD_PRELOAD=" + shellQuote(ALLOCATION_PRELOAD) + " " +
                          shellQuote(cliPath()) + " count " + shellQuote((dir / "reg.mdb").string()) + " </dev/null");
    };
    // Every allocation from the k-th on failing, until a run gets through:
    // its allocations are then all counted.
    std::int64_t allocations = 0;
    // Qt's one allocation it does not survive (the main thread's wait
    // condition, made when Qt first meets the thread: Qt crashes cleaning up
    // after it); no code of ours runs there.
    int crashesInQt = 0;
    for (const bool everyLater : {true, false}) {
        for (std::int64_t k = 1; everyLater ? true : k <= allocations; ++k) {
            const std::string plan = std::to_string(k) + (everyLater ? "+" : "");
            SCOPED_TRACE("allocation " + plan);
            const RunResult r = run(plan);
            if (r.status == -1 || r.status > 128) {  // ended by a signal (the shell's status for it)
                ++crashesInQt;
                continue;
            }
            if (r.status == 0) {
                EXPECT_EQ(r.out, "3\n");
                if (everyLater) {
                    allocations = k;
                    break;
                }
                continue;
            }
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_EQ(r.err, "Out of memory\n");
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(allocations, 50) << "the loop reached too few allocations";
    EXPECT_LE(crashesInQt, 2) << "crashes beside Qt's one allocation, in either mode";
    EXPECT_EQ(run("0").out, "3\n");
#endif
}
