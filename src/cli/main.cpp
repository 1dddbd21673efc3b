// tolvane-cli: the command-line companion of the tolvane program.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "cli/Command.h"

namespace tolvane::cli {
namespace {
std::vector<Command>& registry() {
    static std::vector<Command> r;
    return r;
}
}  // namespace

CommandRegistration::CommandRegistration(std::string name, std::string usage,
                                         std::function<int(const std::vector<std::string>&)> run) {
    registry().push_back({std::move(name), std::move(usage), std::move(run)});
}

const std::vector<Command>& commands() { return registry(); }

}  // namespace tolvane::cli

namespace {

void printHelp(std::FILE* to) {
    std::fprintf(to, "Usage: tolvane-cli COMMAND [ARGS...]\n\nCommands:\n");
    auto cmds = tolvane::cli::commands();
    std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& c : cmds) std::fprintf(to, "  %s\n", c.usage.c_str());
}

// `status`, unless standard output could not be written: a failed write
// leaves the stream's error flag set even when the last flush succeeds.
int checkedOutput(int status, const std::string& command) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tolvane-cli %s: cannot write the output\n", command.c_str());
        return tolvane::cli::kExitError;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        printHelp(stderr);
        return tolvane::cli::kExitError;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(stdout);
        return checkedOutput(tolvane::cli::kExitOk, name);
    }
    if (name == "--version") {
        std::printf("tolvane-cli 7.0\n");
        return checkedOutput(tolvane::cli::kExitOk, name);
    }
    for (const auto& c : tolvane::cli::commands()) {
        if (c.name != name) continue;
        int status = tolvane::cli::kExitError;
        try {
            status = c.run(std::vector<std::string>(argv + 2, argv + argc));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return tolvane::cli::kExitError;
        }
        return checkedOutput(status, name);  // every command's output is checked here
    }
    std::fprintf(stderr, "tolvane-cli: unknown command '%s' (try --help)\n", name.c_str());
    return tolvane::cli::kExitError;
}
