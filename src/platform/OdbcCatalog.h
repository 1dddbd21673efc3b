#pragma once
// What the ODBC driver manager has registered: drivers (odbcinst.ini) and
// data sources (odbc.ini, the user's and the system's).
#include <QString>
#include <vector>

namespace tolvane::platform {

struct OdbcDriverInfo {
    QString name;
};

struct OdbcDataSourceInfo {
    QString name;
    QString driver;  // the driver's description as the driver manager gives it
};

// Both throw tolvane::Error when the driver manager cannot be asked.
std::vector<OdbcDriverInfo> listOdbcDrivers();
std::vector<OdbcDataSourceInfo> listOdbcDataSources();

}  // namespace tolvane::platform
