#pragma once
// The one option parser of tolvane-cli. Every subcommand describes its
// options and operands in a CommandSyntax; the parser accepts "--name value",
// "--name=value", a short letter where one is given ("-o value"), and "--"
// after which everything is an operand. "--help" (or "-h") before "--"
// prints the subcommand's own help.
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::cli {

struct OptionSyntax {
    std::string name{};       // long name without its dashes: "id" for --id
    std::string valueName{};  // "S" for an option that takes a value; empty for a flag
    std::string help{};       // one line for --help
    char shortName = 0;     // 'o' for -o; 0 for none
};

inline constexpr std::size_t kAnyCount = std::numeric_limits<std::size_t>::max();

struct CommandSyntax {
    std::string name{};      // "create"
    std::string operands{};  // "KEYS REGFILE", as shown in the usage line
    std::string summary{};   // one line for `tolvane-cli --help`
    std::vector<OptionSyntax> options{};
    std::size_t minOperands = 0;
    std::size_t maxOperands = 0;  // kAnyCount for no limit
};

// A command line that its command does not allow; main prints it with the usage.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& why) : std::runtime_error(why) {}
};

class Arguments {
public:
    const std::vector<std::string>& operands() const { return operands_; }
    const std::string& operand(std::size_t i) const { return operands_.at(i); }
    // True when the flag or option was given (an option given as "" included).
    bool has(std::string_view name) const;
    // The option's last value, or `fallback` when it was not given.
    std::string value(std::string_view name, const std::string& fallback = {}) const;

private:
    friend Arguments parseArguments(const CommandSyntax&, const std::vector<std::string>&);
    std::vector<std::string> operands_;
    std::vector<std::pair<std::string, std::string>> given_;  // name, value ("" for a flag), in order
};

// Throws UsageError for an unknown option, a missing value, a value given to
// a flag, or a number of operands outside the command's range.
Arguments parseArguments(const CommandSyntax& syntax, const std::vector<std::string>& args);

// True when "--help" or "-h" comes before any "--".
bool wantsHelp(const std::vector<std::string>& args);

// "create KEYS REGFILE [--id S] [--force]"
std::string usageLine(const CommandSyntax& syntax);
// The usage line, the summary and one line per option.
std::string helpText(const CommandSyntax& syntax);

}  // namespace tolvane::cli
