#pragma once
// What a connection string resolves to before any driver sees it: its own
// attributes, and for "DSN=name" the data source's settings as the driver
// manager keeps them (odbc.ini, or the registry on Windows), so that checks
// that depend on the driver (a file database, a driver's own time-outs) hold
// for a data source as they do for a DRIVER= string.
#include <QString>

namespace tolvane::platform {

// The value of `key` in the connection string; when it has none and names a
// data source, that data source's value of `key`; else a null string.
QString resolvedOdbcAttribute(const QString& connectionString, const QString& key);

// The driver a connection string reaches: DRIVER=, or its data source's Driver.
QString resolvedOdbcDriver(const QString& connectionString);

}  // namespace tolvane::platform
