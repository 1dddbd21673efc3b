#pragma once
// One connection over Qt SQL's ODBC driver (QODBC), for one operation: opened
// by the constructor with a connection name of its own, closed and removed by
// the destructor, on success and on failure alike. Every failure arrives as a
// tolvane::Error carrying the driver's message, with the connection string and
// its password scrubbed out.
#include <QChar>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace tolvane::platform {

// How long a login may take before the driver gives up, and how long one
// statement may run; both in seconds.
inline constexpr int kOdbcLoginTimeoutSeconds = 15;
inline constexpr int kOdbcQueryTimeoutSeconds = 30;

class OdbcSession {
public:
    explicit OdbcSession(const QString& connectionString);
    ~OdbcSession();
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;

    // What the driver reports through SQLGetInfo.
    QString dbmsName() const;            // SQL_DBMS_NAME
    QChar identifierQuoteChar() const;   // SQL_IDENTIFIER_QUOTE_CHAR; ' ' when it cannot quote

    // Prepares `sql`, binds `values` to its '?' markers in order and runs it.
    // The returned query must go before the session does.
    QSqlQuery run(const QString& sql, const QVariantList& values);

    // The user-facing message of a driver error, scrubbed.
    QString messageOf(const QSqlError& error) const;

private:
    QString infoText(unsigned short infoType, const char* what) const;

    QString name_;
    QString connectionString_;
};

// The text to hand to QODBC as "database name" so that the string it passes to
// SQLDriverConnect is `connectionString` itself: QODBC puts "DSN=" (or
// "FILEDSN=") in front of a string that names no DRIVER or SERVER.
QString qodbcDatabaseName(const QString& connectionString);

}  // namespace tolvane::platform
