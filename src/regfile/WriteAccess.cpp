#include "regfile/WriteAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/RegularFile.h"

namespace tolvane::regfile {

bool canOpenForWriting(const QString& path) {
    if (path.isEmpty()) return false;
    // No O_CREAT: the test must never create the file it asks about. Only a
    // regular file passes: a FIFO opens for writing at once, but reading the
    // file afterwards would wait for a writer.
    const int fd = platform::openRegularFile(path, O_RDWR);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace tolvane::regfile
