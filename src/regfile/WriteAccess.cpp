#include "regfile/WriteAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/NativePath.h"

namespace tolvane::regfile {

bool canOpenForWriting(const QString& path) {
    if (path.isEmpty()) return false;
    // No O_CREAT: the test must never create the file it asks about.
    // O_NONBLOCK: a FIFO must not hold the caller up.
    const int fd = ::open(platform::nativePath(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace tolvane::regfile
