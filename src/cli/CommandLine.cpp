/*
 * Turns argv into the commands' arguments and decodes text arguments locally.
 */
#include "cli/CommandLine.h"

namespace tolvane::cli {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    // With argc 0 the range is empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

QString argumentText(const std::string& argument) { return QString::fromLocal8Bit(argument); }

}  // namespace tolvane::cli
