#pragma once
// Drivers whose database is a file on this machine (SQLite): they take a file
// name where other drivers take a server, and most of them create a missing
// file on connecting. A connection never creates a database, so the file is
// checked before the driver sees the string.
#include <QString>

namespace tolvane::platform {

// The connection-string key that names the database file of such a driver.
inline const QString kDatabaseFileKey = QStringLiteral("DATABASE");

// True for a driver (its registered name or its library's path) whose
// database is a file.
bool isFileDatabaseDriver(const QString& driver);

// Throws tolvane::Error when `connectionString` names a file-database driver
// and its database file does not exist (or none is named). Strings that name
// a data source are checked with the data source's driver and file.
void refuseMissingDatabaseFile(const QString& connectionString);

}  // namespace tolvane::platform
