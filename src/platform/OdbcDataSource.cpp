/*
 * Finds a connection-string attribute's value the way a driver would see it. The string's own
 * attribute comes first. When it has none and DSN= names a data source, the ODBC installer library
 * reads that data source's section of odbc.ini.
 */
#include "platform/OdbcDataSource.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/OdbcConnectionString.h"
#include "platform/OdbcEnvironment.h"

#include <odbcinst.h>

namespace tolvane::platform {
namespace {

// A missing section or key yields the empty default, so n is 0 and a null string comes back. A
// longer value is cut to the 1023 characters that fit before the terminator.
QString dataSourceValue(const QString& dataSource, const QString& key) {
#ifdef _WIN32
    // Windows' installer library takes wide text (UNICODE builds).
    std::array<wchar_t, 1024> buffer{};
    const std::wstring dsn = dataSource.toStdWString();
    const std::wstring k = key.toStdWString();
    const int n = SQLGetPrivateProfileStringW(dsn.c_str(), k.c_str(), L"", buffer.data(),
                                              static_cast<int>(buffer.size()), L"odbc.ini");
    if (n <= 0) return {};
    return QString::fromWCharArray(buffer.data(), std::min<qsizetype>(n, qsizetype(buffer.size()) - 1));
#else
    std::array<char, 1024> buffer{};
    const QByteArray dsn = dataSource.toUtf8();
    const QByteArray k = key.toUtf8();
    const int n = SQLGetPrivateProfileString(dsn.constData(), k.constData(), "", buffer.data(),
                                             static_cast<int>(buffer.size()), "odbc.ini");
    if (n <= 0) return {};
    return QString::fromUtf8(buffer.data(), std::min<qsizetype>(n, qsizetype(buffer.size()) - 1));
#endif
}

}  // namespace

QString resolvedOdbcAttribute(const QString& connectionString, const QString& key) {
    const auto attributes = parseOdbcConnectionString(connectionString);
    const QString own = odbcAttributeValue(attributes, {key});
    // Only a null value falls through to the data source. A matching key that yields a non-null
    // value, even an empty one, is taken as it is.
    if (!own.isNull()) return own;
    const QString dsn = odbcAttributeValue(attributes, {QStringLiteral("DSN")});
    // Without a DSN name there is nothing to look up, so the result is null.
    if (dsn.isEmpty()) return {};
    return dataSourceValue(dsn, key);
}

QString resolvedOdbcDriver(const QString& connectionString) {
    // For "DSN=Serials" with no DRIVER=, this is the DRIVER setting read from the [Serials]
    // section.
    return resolvedOdbcAttribute(connectionString, QStringLiteral("DRIVER"));
}

}  // namespace tolvane::platform
