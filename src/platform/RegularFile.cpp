#include "platform/RegularFile.h"

#include <cerrno>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/NativePath.h"

namespace tolvane::platform {
namespace {

constexpr char kNotRegular[] = "Not a regular file";

// 0, EISDIR or EINVAL for a file of mode `mode`.
int kindError(mode_t mode) {
    if (S_ISREG(mode)) return 0;
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

}  // namespace

// strerror() is not thread-safe; the generic category gives the same text.
std::string openFailureText(int errnum) {
    return errnum == EINVAL ? kNotRegular : std::generic_category().message(errnum);
}

std::string regularFileProblem(QStringView path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &st) != 0) return {};
    const int error = kindError(st.st_mode);
    return error == 0 ? std::string() : openFailureText(error);
}

int openRegularFile(QStringView path, int flags, int mode) {
    const QByteArray native = nativePath(path);
    // Asked first as well: opening an existing FIFO for writing would fail
    // with a text that says nothing useful ("No such device or address").
    struct stat before {};
    if (::stat(native.constData(), &before) == 0 && kindError(before.st_mode) != 0) {
        errno = kindError(before.st_mode);
        return -1;
    }
    int fd;
    do {
        fd = ::open(native.constData(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    int failure = ::fstat(fd, &st) != 0 ? errno : kindError(st.st_mode);
    if (failure == 0 && !(flags & O_NONBLOCK)) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) failure = errno;
    }
    if (failure != 0) {
        ::close(fd);
        errno = failure;
        return -1;
    }
    return fd;
}

int openRegularFileToRead(QStringView path) { return openRegularFile(path, O_RDONLY); }

}  // namespace tolvane::platform
