#pragma once
// The path operands of tolvane-cli, taken byte for byte as the system gave
// them, and the check every command that reads a file makes first: a FIFO,
// a device or a folder is refused at once (reading a FIFO would wait for a
// writer that may never come).
#include <QString>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/Command.h"
#include "jet/file/PathText.h"
#include "platform/NativePath.h"

namespace tolvane::cli {

// The operand as a path, without any change to its bytes.
inline QString pathOperand(const std::string& operand) { return platform::pathFromNative(operand); }

enum class Presence { Required, Optional };

// The operand as a path to read from. Throws InputError for a folder, a
// special file, and (when Required) a path where nothing is; a missing
// Optional file is left to the reader and its own message.
inline QString inputPath(const std::string& operand, Presence presence) {
    const QString path = pathOperand(operand);
    // Worded as the file layers word a file they cannot open.
    const auto refuse = [&](const std::string& why) {
        const std::string full =
            jet::file::pathText(std::filesystem::absolute(jet::file::pathFromText(operand)).lexically_normal());
        throw InputError("Cannot open file \"" + full + "\". " + why);
    };
    switch (platform::pathKind(path)) {
        case platform::PathKind::Regular: break;
        case platform::PathKind::Missing:
            if (presence == Presence::Required) refuse(std::generic_category().message(ENOENT));
            break;
        case platform::PathKind::Directory: refuse(std::generic_category().message(EISDIR)); break;
        case platform::PathKind::Special: refuse("Not a regular file"); break;
    }
    return path;
}

}  // namespace tolvane::cli
