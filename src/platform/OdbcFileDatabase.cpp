/*
 * Before a driver sees the connection string, checks that a file-database connection names a file
 * that exists. Both the driver and the file are resolved through the data source when the string
 * names one.
 */
#include "platform/OdbcFileDatabase.h"

#include <QDir>
#include <QFileInfo>

#include "platform/OdbcDataSource.h"
#include "platform/OdbcTableCheck.h"

namespace tolvane::platform {

// Matches "sqlite" anywhere, in any case, so a registered name and a library path both count.
bool isFileDatabaseDriver(const QString& driver) { return driver.contains(QLatin1String("sqlite"), Qt::CaseInsensitive); }

void refuseMissingDatabaseFile(const QString& connectionString) {
    // A data source's driver and file count as if the string named them.
    if (!isFileDatabaseDriver(resolvedOdbcDriver(connectionString))) return;
    const QString file = resolvedOdbcAttribute(connectionString, kDatabaseFileKey);
    if (file.isEmpty()) throw Error("The connection string names no database file (DATABASE=...).");
    const QFileInfo info(file);
    // isFile is false for a folder, so a folder given as the database is refused too.
    if (info.isFile()) return;
    QString message = QStringLiteral("The database file \"%1\" does not exist.").arg(file);
    if (info.isRelative())
        message += QStringLiteral(" A relative name is taken from the working folder, \"%1\".").arg(QDir::currentPath());
    throw MissingObjectError(message.toStdString());
}

}  // namespace tolvane::platform
