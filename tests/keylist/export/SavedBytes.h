#pragma once
// The file bytes that saving the view writes for a text held as `lines`,
// through the view's own line store (every line trimmed, in Windows-1252,
// followed by CR LF), and the trim of one line of text for comparisons.
#include <QString>
#include <QStringList>
#include <string>

#include "keylist/CodeViewLineStore.h"

namespace tolvane::test {

inline std::string savedBytes(const QStringList& lines) {
    keylist::LineStore store;
    for (const QString& l : lines) store.appendLine(l);
    std::string out;
    store.appendSavedBytes(0, std::string::npos, out);
    return out;
}

inline QString trimmedLine(const QString& line) {
    qsizetype n = line.size();
    while (n > 0 && line[n - 1].unicode() <= 0x20) --n;
    return line.left(n);
}

}  // namespace tolvane::test
