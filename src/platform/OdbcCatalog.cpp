#include "platform/OdbcCatalog.h"

#include <sql.h>
#include <sqlext.h>

#include <array>

#include "platform/Error.h"

namespace tolvane::platform {
namespace {

bool succeeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// An ODBC 3 environment handle, freed on every path.
class Environment {
public:
    Environment() {
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle_)))
            throw Error("The ODBC driver manager could not be started.");
        if (!succeeded(SQLSetEnvAttr(handle_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
            SQLFreeHandle(SQL_HANDLE_ENV, handle_);
            throw Error("The ODBC driver manager does not support ODBC 3.");
        }
    }
    ~Environment() { SQLFreeHandle(SQL_HANDLE_ENV, handle_); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    SQLHENV get() const { return handle_; }

private:
    SQLHENV handle_ = SQL_NULL_HENV;
};

QString text(const SQLCHAR* buffer, SQLSMALLINT length, std::size_t capacity) {
    // A truncated entry comes back with its full length: keep what fits.
    const auto n = std::min<std::size_t>(length < 0 ? 0 : static_cast<std::size_t>(length), capacity - 1);
    return QString::fromUtf8(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(n));
}

}  // namespace

std::vector<OdbcDriverInfo> listOdbcDrivers() {
    Environment env;
    std::vector<OdbcDriverInfo> out;
    std::array<SQLCHAR, 512> name{};
    std::array<SQLCHAR, 2048> attributes{};
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        const SQLRETURN r = SQLDrivers(env.get(), direction, name.data(), name.size(), &nameLength, attributes.data(),
                                       attributes.size(), &attributesLength);
        if (r == SQL_NO_DATA) break;
        if (!succeeded(r)) throw Error("The ODBC driver manager could not list its drivers.");
        out.push_back({text(name.data(), nameLength, name.size())});
        direction = SQL_FETCH_NEXT;
    }
    return out;
}

std::vector<OdbcDataSourceInfo> listOdbcDataSources() {
    Environment env;
    std::vector<OdbcDataSourceInfo> out;
    std::array<SQLCHAR, SQL_MAX_DSN_LENGTH + 1> name{};
    std::array<SQLCHAR, 512> driver{};
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT nameLength = 0, driverLength = 0;
        const SQLRETURN r = SQLDataSources(env.get(), direction, name.data(), name.size(), &nameLength, driver.data(),
                                           driver.size(), &driverLength);
        if (r == SQL_NO_DATA) break;
        if (!succeeded(r)) throw Error("The ODBC driver manager could not list its data sources.");
        out.push_back({text(name.data(), nameLength, name.size()), text(driver.data(), driverLength, driver.size())});
        direction = SQL_FETCH_NEXT;
    }
    return out;
}

}  // namespace tolvane::platform
