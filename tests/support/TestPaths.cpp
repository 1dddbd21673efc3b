// The helpers of TestPaths.h, shared by every test program.
#include "support/TestPaths.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace tolvane::test {

TempDir::TempDir() {
    std::random_device rd;
    // create_directory returns false when the random name already exists, so the loop draws
    // another; other errors throw.
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / ("tolvane-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        // Each single quote closes the quoting, adds an escaped quote and reopens, so it's becomes
        // 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

RunResult runCommand(const std::string& commandLine) {
    TempDir tmp;
    const auto errPath = tmp / "stderr";
    // stderr goes to a file because popen captures only stdout.
    const std::string full = commandLine + " 2>" + shellQuote(errPath.string());
    RunResult r;
    FILE* p = popen(full.c_str(), "r");
    // If popen fails, status stays -1 and both outputs stay empty.
    if (!p) return r;
    std::array<char, 65536> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = pclose(p);
    // A child ended by a signal gives status -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = readFile(errPath);
    return r;
}

}  // namespace tolvane::test
