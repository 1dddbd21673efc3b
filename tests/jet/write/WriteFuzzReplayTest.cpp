// Inputs the write-path fuzzer found (fuzz-findings/, one file each, named
// after what they showed; those in pending/ still fail and wait for their
// fix), replayed in the normal build: each must run
// without a crash, an exception other than tolvane::jet::Error, or a written
// file that the check finds newly inconsistent. Under the sanitizers
// (make test) the same run also catches the memory faults they showed.
#include <gtest/gtest.h>

#include <filesystem>

#include "WriteFuzzRun.h"
#include "support/TestPaths.h"

namespace tolvane::jet {
namespace {

TEST(WriteFuzzFindings, EveryFindingRunsCleanly) {
    const std::filesystem::path dir = JET_WRITE_FUZZ_FINDINGS;
    test::TempDir scratch;
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        const std::string input = test::readFile(entry.path());
        const auto file = fuzz::damagedFile(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        const fuzz::RunResult r = fuzz::writeAndJudge((scratch / "run.mdb").string(), file);
        EXPECT_TRUE(r.findings.empty()) << entry.path().filename() << ": " << r.findings.front();
        ++replayed;
    }
    SUCCEED() << replayed << " inputs replayed";
}

}  // namespace
}  // namespace tolvane::jet
