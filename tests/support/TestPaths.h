#pragma once
// Where the tests find their material. Values come from the build.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestConfig.h"

namespace tolvane::test {

inline std::filesystem::path fixturesDir() { return TOLVANE_FIXTURES_DIR; }
inline std::filesystem::path jetFixture(const std::string& name) { return fixturesDir() / "jet4" / name; }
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
