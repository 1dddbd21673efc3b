#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <QStringList>

#include "platform/NativePath.h"

namespace tolvane::cli {

// QCoreApplication reads the arguments from the UTF-16 command line itself.
std::vector<std::string> commandLineArguments(int, char**) {
    const QStringList arguments = QCoreApplication::arguments();
    std::vector<std::string> out;
    for (qsizetype i = 1; i < arguments.size(); ++i) out.push_back(platform::nativePathString(arguments[i]));
    return out;
}

QString argumentText(const std::string& argument) { return platform::pathFromNative(argument); }

}  // namespace tolvane::cli
