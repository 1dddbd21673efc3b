// Windows has no FIFOs in the file system, but a name can still reach a
// device (CON, NUL, COM1, a named pipe \\.\pipe\x) or a folder: the kind is
// asked of the system first (platform/NativePath's pathKind), and the open
// itself goes through the wide call, so no name is narrowed.
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <system_error>

#include "platform/NativePath.h"
#include "platform/windows/WidePath.h"

namespace tolvane::platform {
namespace {

constexpr char kNotRegular[] = "Not a regular file";

// 0, EISDIR or EINVAL for what `path` names (0 for nothing at all).
int kindError(QStringView path) {
    switch (pathKind(path)) {
        case PathKind::Directory: return EISDIR;
        case PathKind::Special: return EINVAL;
        default: return 0;
    }
}

}  // namespace

std::string openFailureText(int errnum) {
    return errnum == EINVAL ? kNotRegular : std::generic_category().message(errnum);
}

std::string regularFileProblem(QStringView path) {
    if (path.isEmpty()) return {};
    const int error = kindError(path);
    return error == 0 ? std::string() : openFailureText(error);
}

int openRegularFile(QStringView path, int flags, int mode) {
    if (const int error = kindError(path); error != 0) {
        errno = error;
        return -1;
    }
    const std::wstring wide = widePath(path);
    const int fd = ::_wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode & (_S_IREAD | _S_IWRITE));
    if (fd < 0) return -1;
    // Named in between as something else: refused as on Linux.
    if (const int error = kindError(path); error != 0) {
        ::_close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace tolvane::platform
