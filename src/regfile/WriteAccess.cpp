#include "regfile/WriteAccess.h"

#include <QFile>

namespace tolvane::regfile {

bool canOpenForWriting(const QString& path) {
    if (path.isEmpty()) return false;
    QFile file(path);
    // ExistingOnly: the test must never create the file it asks about.
    const bool ok = file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    file.close();
    return ok;
}

}  // namespace tolvane::regfile
