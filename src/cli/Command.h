#pragma once
// The subcommands of tolvane-cli. Each lives in a file of its own and
// registers itself with a CommandRegistration at static-initialisation time.
#include <functional>
#include <string>
#include <vector>

namespace tolvane::cli {

// Exit statuses shared by the subcommands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNo = 1;     // "not found" / "already exists" / a file it cannot read
inline constexpr int kExitError = 2;  // any error

struct Command {
    std::string name;
    std::string usage;  // one line, shown by --help
    std::function<int(const std::vector<std::string>& args)> run;
};

class CommandRegistration {
public:
    CommandRegistration(std::string name, std::string usage,
                        std::function<int(const std::vector<std::string>&)> run);
};

const std::vector<Command>& commands();

}  // namespace tolvane::cli
