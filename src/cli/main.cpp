// tolvane-cli: the command-line companion of the tolvane program.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "cli/Command.h"
#include "cli/CommandLine.h"

namespace tolvane::cli {
namespace {

// A function-local static is built on first use, so registrations made by other files' static
// objects before main still find a constructed vector.
std::vector<Command>& registry() {
    static std::vector<Command> r;
    return r;
}

void printHelp(std::FILE* to) {
    std::fprintf(to, "Usage: tolvane-cli COMMAND [ARGS...]\n       tolvane-cli COMMAND --help\n\nCommands:\n");
    auto cmds = commands();
    // Registration order follows static initialisation order across files, so a sorted copy gives
    // a stable listing.
    std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.syntax.name < b.syntax.name; });
    for (const auto& c : cmds) {
        const std::string& name = c.syntax.name;
        // Pads names to ten columns: "verify" (6) gets 4 spaces, while a name of 10 or more
        // characters still gets one.
        std::fprintf(to, "  %s%s%s\n", name.c_str(), std::string(name.size() < 10 ? 10 - name.size() : 1, ' ').c_str(),
                     c.syntax.summary.c_str());
    }
    std::fprintf(to, "\nExit status: 0 success; 1 not found, already present, or an input that cannot be read;"
                     " 2 any other error.\n");
}

// `status`, unless standard output could not be written: a failed write
// leaves the stream's error flag set even when the last flush succeeds.
int checkedOutput(int status, const std::string& command) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tolvane-cli %s: cannot write the output\n", command.c_str());
        return kExitError;
    }
    return status;
}

int runOne(const Command& c, const std::vector<std::string>& args) {
    // Help is checked before parsing, so --help works even when required operands are absent.
    if (wantsHelp(args)) {
        std::fputs(helpText(c.syntax).c_str(), stdout);
        return kExitOk;
    }
    try {
        return c.run(parseArguments(c.syntax, args));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tolvane-cli %s: %s\nUsage: tolvane-cli %s\n", c.syntax.name.c_str(), e.what(),
                     usageLine(c.syntax).c_str());
        return kExitError;
    } catch (const InputError& e) {
        // Flushing first puts any output already written ahead of the message.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        // An unreadable input exits 1, as the help text promises, rather than 2.
        return kExitNo;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", messageOf(e));
        return kExitError;
    }
}

}  // namespace

CommandRegistration::CommandRegistration(CommandSyntax syntax, CommandRun run) {
    registry().push_back({std::move(syntax), std::move(run)});
}

const std::vector<Command>& commands() { return registry(); }

int runCommandLine(const std::vector<std::string>& args) {
    // Without a command, the help goes to standard error and the run fails with exit 2.
    if (args.empty()) {
        printHelp(stderr);
        return kExitError;
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(stdout);
        return checkedOutput(kExitOk, name);
    }
    if (name == "--version") {
        std::printf("tolvane-cli 7.0\n");
        return checkedOutput(kExitOk, name);
    }
    for (const auto& c : commands()) {
        if (c.syntax.name != name) continue;
        // Every command's output is checked here.
        return checkedOutput(runOne(c, std::vector<std::string>(args.begin() + 1, args.end())), name);
    }
    // Reached only when no registered command has this name.
    std::fprintf(stderr, "tolvane-cli: unknown command '%s' (try --help)\n", name.c_str());
    return kExitError;
}

}  // namespace tolvane::cli

int main(int argc, char** argv) {
    // The application object comes first: on Windows commandLineArguments reads
    // QCoreApplication::arguments().
    QCoreApplication app(argc, argv);
    return tolvane::cli::runCommandLine(tolvane::cli::commandLineArguments(argc, argv));
}
