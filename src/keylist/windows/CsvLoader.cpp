// KeyGrid::LoadFromCSV on Windows: the file opened by its UTF-16 name and
// shared for reading, writing and deletion, so that other programs may keep
// it open (and write it) while it loads; a folder or a device is refused.
#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <vector>
#include <windows.h>

#include "keylist/CsvReader.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/windows/WidePath.h"

namespace tolvane::keylist {

void KeyGrid::LoadFromCSV(const QString& fileName, int maxRows) {
    const std::wstring wide = platform::widePath(fileName);
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw Error("Cannot open " + fileName.toStdString());
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        throw Error("Cannot open " + fileName.toStdString());
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) ::_close(fd);
        else ::CloseHandle(h);
        throw Error("Cannot open " + fileName.toStdString());
    }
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
