// libFuzzer target over the write path: a registration file damaged as the
// input describes (see WriteFuzzRun.h) is opened for writing, gets 10 rows
// inserted and one deleted, and is closed. Crashes, sanitizer reports,
// exceptions other than tolvane::jet::Error, hangs, and a write that succeeds on
// a file the check calls damaged or leaves one it calls damaged are
// findings.
//
// TOLVANE_FUZZ_STATS=1: a summary of the runs on standard error at exit.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "WriteFuzzRun.h"

namespace {

struct Stats {
    long runs = 0, consistentInputs = 0, written = 0, writtenInconsistent = 0;
    ~Stats() {
        if (std::getenv("TOLVANE_FUZZ_STATS")) {
            std::fprintf(stderr, "runs %ld, consistent inputs %ld, writes that succeeded %ld (%ld on inputs the check rejects)\n",
                         runs, consistentInputs, written, writtenInconsistent);
        }
    }
} stats;

const std::string& scratchPath() {
    // In memory where the system has such a folder: the close syncs the file.
    static const std::string path = [] {
        struct stat st {};
        const std::string dir = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
        return dir + "/jet_write_fuzz_" + std::to_string(::getpid()) + ".mdb";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tolvane::jet::fuzz::RunResult r =
        tolvane::jet::fuzz::writeAndJudge(scratchPath(), tolvane::jet::fuzz::damagedFile(data, size));
    ++stats.runs;
    stats.consistentInputs += r.inputConsistent;
    stats.written += r.writeSucceeded;
    stats.writtenInconsistent += r.writeSucceeded && !r.inputConsistent;
    if (!r.findings.empty()) {
        std::fprintf(stderr, "the write succeeded, but the check rejects the input or the result:\n");
        for (const std::string& line : r.findings) std::fprintf(stderr, "  %s\n", line.c_str());
        std::abort();
    }
    return 0;
}
