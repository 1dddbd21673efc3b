#pragma once
// Where the tests find their material. Values come from the build.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestConfig.h"

namespace tolvane::test {

// The shared fixtures beside the repository; TOLVANE_SHARED_DIR in the
// environment points elsewhere (a missing folder shows what a clone of the
// repository alone does: the tests that need them skip).
inline std::filesystem::path fixturesDir() {
    if (const char* shared = std::getenv("TOLVANE_SHARED_DIR")) return std::filesystem::path(shared) / "fixtures";
    return TOLVANE_FIXTURES_DIR;
}
inline std::filesystem::path jetFixture(const std::string& name) { return fixturesDir() / "jet4" / name; }

// Skips the current test, naming the file, when the shared Jet 4 fixture
// `name` is absent ("" for the whole fixture folder). A statement in a test
// body or a fixture's SetUp.
#define TOLVANE_NEED_JET_FIXTURE(name)                                                                   \
    if (const std::filesystem::path needed_ = ::tolvane::test::jetFixture(name);                        \
        !std::filesystem::exists(needed_))                                                              \
    GTEST_SKIP() << "needs " << needed_.string() << ", which is absent (the shared fixtures are not beside " \
                    "this checkout)"
inline std::filesystem::path sourceDir() { return TOLVANE_SOURCE_DIR; }
inline std::filesystem::path binaryDir() { return TOLVANE_BINARY_DIR; }
inline std::string cliPath() { return TOLVANE_CLI_PATH; }

// A fresh, empty folder for one test; removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Runs a command line through the shell; returns the exit status and what it printed.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
RunResult runCommand(const std::string& commandLine);
std::string shellQuote(const std::string& s);
std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace tolvane::test
