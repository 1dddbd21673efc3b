// KeyGrid::LoadFromCSV: reads a file in chunks into the grid through CsvReader.
#include <QFile>
#include <algorithm>
#include <unistd.h>
#include <vector>

#include "keylist/CsvReader.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"

namespace tolvane::keylist {

void KeyGrid::LoadFromCSV(const QString& fileName, int maxRows) {
    // Opened by the system's own form of the name (platform/NativePath.h),
    // which QFile would re-encode, and shared, so other programs may keep
    // it open (and write it) while it loads.
    // A FIFO, a device or a folder fails at once (a FIFO would hold the
    // window up until some other process wrote to it).
    QFile file;
    const int fd = platform::openRegularFileToRead(fileName);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0 && !file.isOpen()) ::close(fd);
        throw Error("Cannot open " + fileName.toStdString());
    }
    // Chunks small enough to stay in the cache and below the size at which
    // malloc maps fresh pages (each first touch is a page fault).
    constexpr qint64 kChunk = 64 << 10;
    std::vector<char> buffer(static_cast<std::size_t>(kChunk));
    qint64 got = file.read(buffer.data(), kChunk);
    if (got < 0) throw Error("Cannot read " + fileName.toStdString());
    if (got == 0) return;  // a 0-byte file leaves the grid as it is
    if (maxRows < 0) ReserveForText(static_cast<std::uint64_t>(std::max<qint64>(file.size(), 0)));
    CsvReader reader(*this, csvOriginCol_, csvOriginRow_, maxRows);
    while (got > 0 && reader.wantsMore()) {
        reader.feed(buffer.data(), static_cast<std::size_t>(got));
        got = file.read(buffer.data(), kChunk);
    }
    if (got < 0) throw Error("Cannot read " + fileName.toStdString());
    reader.finish();
}

}  // namespace tolvane::keylist
