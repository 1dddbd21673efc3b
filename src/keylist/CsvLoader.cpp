// KeyGrid::LoadFromCSV: reads a file in chunks into the grid through CsvReader.
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "keylist/CsvReader.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"

namespace tolvane::keylist {

void KeyGrid::LoadFromCSV(const QString& fileName, int maxRows) {
    // QFile opens for shared reading and writing, so other programs may keep
    // the file open (and write it) while it loads.
    QFile file(fileName);
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly))
        throw Error("Cannot open " + fileName.toStdString());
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
