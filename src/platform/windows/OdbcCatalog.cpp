// The driver and data source lists from Windows' driver manager (odbc32):
// its wide-character calls, so that a name outside the ANSI code page comes
// back as it is registered (the names are counted in characters there).
#include "platform/OdbcCatalog.h"

#include <array>

#include "platform/Error.h"
#include "platform/OdbcEnvironment.h"

namespace tolvane::platform {
namespace {

QString text(const SQLWCHAR* buffer, SQLSMALLINT length, std::size_t capacity) {
    // A truncated entry comes back with its full length: keep what fits.
    const auto n = std::min<std::size_t>(length < 0 ? 0 : static_cast<std::size_t>(length), capacity - 1);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), static_cast<qsizetype>(n));
}

}  // namespace

std::vector<OdbcDriverInfo> listOdbcDrivers() {
    OdbcEnvironment env;
    std::vector<OdbcDriverInfo> out;
    std::array<SQLWCHAR, 512> name{};
    std::array<SQLWCHAR, 2048> attributes{};
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        const SQLRETURN r = SQLDriversW(env.get(), direction, name.data(), name.size(), &nameLength,
                                        attributes.data(), attributes.size(), &attributesLength);
        if (r == SQL_NO_DATA) break;
        if (!odbcSucceeded(r)) throw Error("The ODBC driver manager could not list its drivers.");
        out.push_back({text(name.data(), nameLength, name.size())});
        direction = SQL_FETCH_NEXT;
    }
    return out;
}

std::vector<OdbcDataSourceInfo> listOdbcDataSources() {
    OdbcEnvironment env;
    std::vector<OdbcDataSourceInfo> out;
    std::array<SQLWCHAR, SQL_MAX_DSN_LENGTH + 1> name{};
    std::array<SQLWCHAR, 512> driver{};
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT nameLength = 0, driverLength = 0;
        const SQLRETURN r = SQLDataSourcesW(env.get(), direction, name.data(), name.size(), &nameLength,
                                            driver.data(), driver.size(), &driverLength);
        if (r == SQL_NO_DATA) break;
        if (!odbcSucceeded(r)) throw Error("The ODBC driver manager could not list its data sources.");
        out.push_back({text(name.data(), nameLength, name.size()), text(driver.data(), driverLength, driver.size())});
        direction = SQL_FETCH_NEXT;
    }
    return out;
}

}  // namespace tolvane::platform
