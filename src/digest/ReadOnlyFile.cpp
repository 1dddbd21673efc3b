#include "digest/ReadOnlyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/NativePath.h"

namespace tolvane::digest::detail {
namespace {

std::string fullPath(const QString& fileName) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath())).toStdString();
}

// strerror() is not thread-safe; the generic category gives the same text.
std::string systemText(int errnum) { return std::generic_category().message(errnum); }

}  // namespace

std::string openErrorMessage(const QString& fileName, int errnum) {
    return "Cannot open file \"" + fullPath(fileName) + "\". " + systemText(errnum);
}

ReadOnlyFile::ReadOnlyFile(const QString& fileName) : fileName_(fileName) {
    const QByteArray native = platform::nativePath(fileName);
    // O_NONBLOCK only for the open itself, so that a FIFO without a writer
    // cannot hang the caller; reads below are blocking again.
    do {
        fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw Error(openErrorMessage(fileName, errno));

    struct stat st {};
    int failure = 0;
    if (::fstat(fd_, &st) != 0) failure = errno;
    // Opening a folder read-only succeeds on POSIX; it is still no file.
    else if (S_ISDIR(st.st_mode)) failure = EISDIR;
    else if (const int flags = ::fcntl(fd_, F_GETFL); flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
        failure = errno;
    if (failure != 0) {
        ::close(fd_);
        fd_ = -1;
        throw Error(openErrorMessage(fileName, failure));
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t ReadOnlyFile::read(void* buffer, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        throw Error("Cannot read file \"" + fullPath(fileName_) + "\". " + systemText(errno));
    }
}

}  // namespace tolvane::digest::detail
