// libFuzzer target: any input, taken as a database file, goes through open,
// the catalog, every table's count and full scan, and every index walk. The
// only acceptable failure is tolvane::jet::Error; crashes, sanitizer reports,
// hangs and runaway memory are findings.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ReadWholeDatabase.h"

using namespace tolvane::jet;

namespace {

const std::string& scratchPath() {
    static const std::string path = "/tmp/jet_read_fuzz_" + std::to_string(::getpid()) + ".mdb";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(scratchPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        // One damaged table must not hide the others from the fuzzer.
        readWholeDatabase(scratchPath(), [](const tolvane::jet::Error&) {});
    } catch (const tolvane::jet::Error&) {
    }
    return 0;
}
