/*
 * Chooses the path the shell opens for the help file by checking fixed folders in order.
 */
#include "app/HelpFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/Product.h"

namespace tolvane::app {

QString locateHelpFile(const QString& workingDir, const QString& programDir) {
    if (QFileInfo(QDir(workingDir).filePath(kHelpFile)).isFile()) return kHelpFile;
    const QDir program(programDir);
    for (const QString& candidate : {program.filePath(kHelpFile),
                                     program.filePath(QStringLiteral("../share/doc/tolvane/") + kHelpFile)}) {
        const QFileInfo fi(candidate);
        // canonicalFilePath folds the ".." away, e.g.
        // /opt/t/bin/../share/doc/tolvane/BrunmorHelp.chm becomes
        // /opt/t/share/doc/tolvane/BrunmorHelp.chm.
        if (fi.isFile()) return fi.canonicalFilePath();
    }
    return kHelpFile;
}

QString helpFileTarget() { return locateHelpFile(QDir::currentPath(), QCoreApplication::applicationDirPath()); }

}  // namespace tolvane::app
