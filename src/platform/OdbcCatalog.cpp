#include "platform/OdbcCatalog.h"

#include <array>

#include "platform/Error.h"
#include "platform/OdbcEnvironment.h"

namespace tolvane::platform {
namespace {

// The driver manager's own character type and the listing calls that take
// it: UTF-8 from unixODBC; on Windows the wide calls of odbc32, so that a
// name outside the ANSI code page comes back as it is registered (lengths
// are counted in characters there).
#ifdef _WIN32
using Char = SQLWCHAR;
const auto listDrivers = SQLDriversW;
const auto listDataSources = SQLDataSourcesW;
QString fromOdbc(const Char* s, qsizetype n) { return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), n); }
#else
using Char = SQLCHAR;
const auto listDrivers = SQLDrivers;
const auto listDataSources = SQLDataSources;
QString fromOdbc(const Char* s, qsizetype n) { return QString::fromUtf8(reinterpret_cast<const char*>(s), n); }
#endif

QString text(const Char* buffer, SQLSMALLINT length, std::size_t capacity) {
    // A truncated entry comes back with its full length: keep what fits.
    const auto n = std::min<std::size_t>(length < 0 ? 0 : static_cast<std::size_t>(length), capacity - 1);
    return fromOdbc(buffer, static_cast<qsizetype>(n));
}

}  // namespace

std::vector<OdbcDriverInfo> listOdbcDrivers() {
    OdbcEnvironment env;
    std::vector<OdbcDriverInfo> out;
    std::array<Char, 512> name{};
    std::array<Char, 2048> attributes{};
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        const SQLRETURN r = listDrivers(env.get(), direction, name.data(), name.size(), &nameLength, attributes.data(),
                                        attributes.size(), &attributesLength);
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
    std::array<Char, SQL_MAX_DSN_LENGTH + 1> name{};
    std::array<Char, 512> driver{};
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT nameLength = 0, driverLength = 0;
        const SQLRETURN r = listDataSources(env.get(), direction, name.data(), name.size(), &nameLength, driver.data(),
                                            driver.size(), &driverLength);
        if (r == SQL_NO_DATA) break;
        if (!odbcSucceeded(r)) throw Error("The ODBC driver manager could not list its data sources.");
        out.push_back({text(name.data(), nameLength, name.size()), text(driver.data(), driverLength, driver.size())});
        direction = SQL_FETCH_NEXT;
    }
    return out;
}

}  // namespace tolvane::platform
