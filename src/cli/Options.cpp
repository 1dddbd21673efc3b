/*
 * Parses a subcommand's arguments against its CommandSyntax into operands and ordered (name,
 * value) pairs, then checks the operand count. Arguments::has and value answer from those pairs.
 * usageLine and helpText build the messages from the same syntax.
 */
#include "cli/Options.h"

#include <algorithm>

namespace tolvane::cli {
namespace {

const OptionSyntax* findLong(const CommandSyntax& syntax, std::string_view name) {
    for (const OptionSyntax& o : syntax.options)
        if (o.name == name) return &o;
    return nullptr;
}

const OptionSyntax* findShort(const CommandSyntax& syntax, char letter) {
    // A letter only matches an option that has a short name, so an option without one is never
    // found this way, even for a letter of 0.
    for (const OptionSyntax& o : syntax.options)
        if (o.shortName != 0 && o.shortName == letter) return &o;
    return nullptr;
}

std::string optionForm(const OptionSyntax& o) {
    // The short form is preferred where there is one: shortName 'o' with valueName "FILE" gives
    // "-o FILE", and no short name gives "--id S".
    std::string form = o.shortName ? std::string("-") + o.shortName : "--" + o.name;
    if (!o.valueName.empty()) form += " " + o.valueName;
    return form;
}

}  // namespace

bool Arguments::has(std::string_view name) const {
    return std::any_of(given_.begin(), given_.end(), [&](const auto& g) { return g.first == name; });
}

std::string Arguments::value(std::string_view name, const std::string& fallback) const {
    // The search runs from the end so that a repeated option's last value wins: "--id a --id b"
    // gives "b".
    for (auto it = given_.rbegin(); it != given_.rend(); ++it)
        if (it->first == name) return it->second;
    return fallback;
}

Arguments parseArguments(const CommandSyntax& syntax, const std::vector<std::string>& args) {
    Arguments parsed;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is an operand (it names standard input or output by convention).
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            parsed.operands_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        const OptionSyntax* option = nullptr;
        std::string shown = arg;  // the option as the user wrote it, for messages
        bool hasInlineValue = false;
        std::string inlineValue;
        // The name runs up to the first '=' only, so "--id=a=b" gives the name "id" and the inline
        // value "a=b".
        if (arg[1] == '-') {
            const std::size_t eq = arg.find('=');
            const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            shown = "--" + name;
            option = findLong(syntax, name);
            if (eq != std::string::npos) {
                hasInlineValue = true;
                inlineValue = arg.substr(eq + 1);
            }
        } else if (arg.size() == 2) {
            option = findShort(syntax, arg[1]);
        }
        if (!option) throw UsageError("unknown option '" + shown + "'");
        if (option->valueName.empty()) {
            if (hasInlineValue) throw UsageError(shown + " takes no value");
            parsed.given_.emplace_back(option->name, std::string());
        } else if (hasInlineValue) {
            parsed.given_.emplace_back(option->name, inlineValue);
        } else {
            // The next argument is taken as the value even if it starts with '-': "--id --force"
            // sets id to "--force".
            if (i + 1 >= args.size()) throw UsageError(shown + " needs a value");
            parsed.given_.emplace_back(option->name, args[++i]);
        }
    }
    // The count is checked only after every argument is read, so an unknown option is reported
    // first. With minOperands 2, none given is "operands missing" and one is "too few operands".
    const std::size_t n = parsed.operands_.size();
    if (n < syntax.minOperands || n > syntax.maxOperands) {
        if (n < syntax.minOperands) throw UsageError(n == 0 ? "operands missing" : "too few operands");
        throw UsageError("too many operands");
    }
    return parsed;
}

bool wantsHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--") return false;
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

std::string usageLine(const CommandSyntax& syntax) {
    std::string line = syntax.name;
    if (!syntax.operands.empty()) line += " " + syntax.operands;
    for (const OptionSyntax& o : syntax.options) line += " [" + optionForm(o) + "]";
    return line;
}

std::string helpText(const CommandSyntax& syntax) {
    std::string text = "Usage: tolvane-cli " + usageLine(syntax) + "\n\n" + syntax.summary + "\n";
    if (!syntax.options.empty()) {
        text += "\nOptions:\n";
        for (const OptionSyntax& o : syntax.options) {
            std::string form = "--" + o.name;
            if (o.shortName) form = std::string("-") + o.shortName + ", " + form;
            if (!o.valueName.empty()) form += " " + o.valueName;
            // Forms are padded to 22 columns; a form of 22 characters or more gets a single space.
            text += "  " + form + std::string(form.size() < 22 ? 22 - form.size() : 1, ' ') + o.help + "\n";
        }
    }
    // The --help line is padded by hand to the same 22 columns.
    text += "  --help                " + std::string("show this help\n");
    text += "\nAn option's value may also be given as --name=value; after \"--\" every argument is an operand.\n";
    return text;
}

}  // namespace tolvane::cli
