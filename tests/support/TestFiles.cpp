// The test helpers of TestPaths.h: temporary folders, whole files, commands.
// Plain C++ (no Qt), so that the engine's tests build for Windows too.
#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "jet/file/PathText.h"
#include "support/TestPaths.h"

namespace tolvane::test {

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / ("tolvane-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

#ifdef _WIN32
// cmd.exe runs the command lines on Windows: double quotes (which no file
// name holds), and its null device for the POSIX one the tests name. The
// lines are text in the engine's form of paths (UTF-8), handed over as
// UTF-16, so that a name outside the ANSI code page reaches the program.
std::string shellQuote(const std::string& s) { return "\"" + s + "\""; }

namespace {
std::string forCmd(std::string commandLine) {
    for (std::size_t at; (at = commandLine.find("/dev/null")) != std::string::npos;) commandLine.replace(at, 9, "NUL");
    // cmd /c takes the line's first and last quote away when it starts with one.
    return "\"" + commandLine + "\"";
}
}  // namespace
#else
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}
#endif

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
    const std::string full = commandLine + " 2>" + shellQuote(jet::file::pathText(errPath));
    RunResult r;
#ifdef _WIN32
    const std::u16string wide = jet::file::utf16FromUtf8(forCmd(full));
    FILE* p = _wpopen(reinterpret_cast<const wchar_t*>(wide.c_str()), L"rb");
#else
    FILE* p = popen(full.c_str(), "r");
#endif
    if (!p) return r;
    std::array<char, 65536> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
#ifdef _WIN32
    r.status = _pclose(p);  // the program's exit code
#else
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
#endif
    r.err = readFile(errPath);
    return r;
}

}  // namespace tolvane::test

