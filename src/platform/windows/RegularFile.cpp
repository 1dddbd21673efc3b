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
#include <windows.h>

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

// By the wide call, to share deletion too: _wopen cannot. A folder fails
// the open itself; a device or a pipe is refused once it is open.
int openRegularFileToRead(QStringView path) {
    const std::wstring wide = widePath(path);
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        errno = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return -1;
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        errno = EINVAL;
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) ::CloseHandle(h);
    return fd;
}

}  // namespace tolvane::platform
