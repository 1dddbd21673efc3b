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
#include "platform/RegularFile.h"

namespace tolvane::digest::detail {
namespace {

std::string fullPath(const QString& fileName) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath())).toStdString();
}

std::string systemText(int errnum) { return platform::openFailureText(errnum); }

}  // namespace

std::string openErrorMessage(const QString& fileName, int errnum) {
    return "Cannot open file \"" + fullPath(fileName) + "\". " + systemText(errnum);
}

ReadOnlyFile::ReadOnlyFile(const QString& fileName) : fileName_(fileName) {
    // A FIFO, a device or a folder is refused at once: a FIFO without a
    // writer would give the digest of nothing, a device might never end.
    fd_ = platform::openRegularFile(fileName, O_RDONLY);
    if (fd_ < 0) throw Error(openErrorMessage(fileName, errno));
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
