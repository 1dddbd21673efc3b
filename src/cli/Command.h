#pragma once
// The subcommands of tolvane-cli. Each lives in a file of its own and
// registers itself with a CommandRegistration at static-initialisation time;
// main parses its command line with the command's syntax (cli/Options.h).
//
// The exit status, one rule for every subcommand:
//   0  success;
//   1  a key, table or file not found, or already present; a file that
//      cannot be read or loaded; problems found by a check;
//   2  any other error (a bad command line, a file that cannot be written,
//      standard output that cannot be written, a database failure).
#include <functional>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "platform/Error.h"

namespace tolvane::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNo = 1;
inline constexpr int kExitError = 2;

// An input that is not there or cannot be read or loaded: exit status 1.
// Anything else a command throws exits with status 2.
class InputError : public Error {
public:
    explicit InputError(const std::string& message) : Error(message) {}
};

// Runs `read`; a tolvane::Error it raises becomes an InputError, since
// everything `read` does is reading an input.
template <typename Read>
decltype(auto) readingInput(Read&& read) {
    try {
        return read();
    } catch (const InputError&) {
        throw;
    } catch (const Error& e) {
        throw InputError(e.what());
    }
}

using CommandRun = std::function<int(const Arguments& args)>;

struct Command {
    CommandSyntax syntax;
    CommandRun run;
};

class CommandRegistration {
public:
    CommandRegistration(CommandSyntax syntax, CommandRun run);
};

const std::vector<Command>& commands();

// Runs the subcommand named by the first argument (after the program's
// name) under the exit-status rule above.
int runCommandLine(const std::vector<std::string>& args);

}  // namespace tolvane::cli
