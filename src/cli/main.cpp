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
        return tolvane::cli::kExitOk;
    }
    if (name == "--version") {
        std::printf("tolvane-cli 7.0\n");
        return tolvane::cli::kExitOk;
    }
    for (const auto& c : tolvane::cli::commands()) {
        if (c.name != name) continue;
        try {
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return tolvane::cli::kExitError;
        }
    }
    std::fprintf(stderr, "tolvane-cli: unknown command '%s' (try --help)\n", name.c_str());
    return tolvane::cli::kExitError;
}
