#pragma once
// One ODBC connection for one operation, on the driver manager's C API:
// opened by the constructor, closed by the destructor, on success and on
// failure alike. Every failure arrives as a tolvane::Error carrying the
// driver's message, with the connection string and its password scrubbed out.
//
// Statements are prepared, bound and run here rather than through a generic
// SQL layer, so that a text parameter reaches the driver exactly as formed:
// bound as UTF-16 with its length in bytes and no terminator counted, the same
// for every driver. (Qt 6.4's ODBC driver counts the terminating NUL in the
// length it binds; drivers that take the length as given, such as MariaDB's,
// store that NUL as part of the value.)
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/OdbcSilenceWatchdog.h"

namespace tolvane::platform {

// How long a login may take before the driver gives up, and how long one
// statement may run (or the server may stay silent); both in seconds. A
// paused server or a locked table thus ends in an error within a minute.
inline constexpr int kOdbcLoginTimeoutSeconds = 15;
inline constexpr int kOdbcQueryTimeoutSeconds = 30;
// A server silent for this long during a call is taken for gone, whatever
// the driver does with the time-outs above (platform/OdbcSilenceWatchdog.h);
// later than they are, so that a server that applies them answers first.
inline constexpr int kOdbcSilenceLimitSeconds = kOdbcQueryTimeoutSeconds + 10;

// True for a driver that takes text in the system's 8-bit code page rather
// than as wide characters, judged by its library's name (SQL_DRIVER_NAME):
// the ANSI builds of the usual drivers end in "a" ("psqlodbca.so",
// "PSQLODBC30A.DLL", "myodbc8a"), their Unicode builds in "w".
bool isAnsiDriverName(const QString& driverLibrary);

// `connectionString` with the driver's own time-out options added where the
// driver ignores the ODBC attributes (MariaDB's and MySQL's Connector/ODBC:
// CONN_TIMEOUT, READ_TIMEOUT, WRITE_TIMEOUT), unless the string sets them.
QString withDriverTimeouts(const QString& connectionString);

class OdbcSession;
class OdbcEnvironment;

// One executed statement (or catalog call) and its result set. Goes before
// its session does.
class OdbcStatement {
public:
    ~OdbcStatement();
    OdbcStatement(OdbcStatement&& other) noexcept;
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;
    OdbcStatement& operator=(OdbcStatement&&) = delete;

    // Moves to the next row of the result set; false after the last one.
    bool fetch();
    // The text of 1-based `column` of the current row; null for SQL NULL.
    QString text(int column);
    // Rows changed by an INSERT, UPDATE or DELETE; -1 when the driver cannot tell.
    long long rowsAffected();

private:
    friend class OdbcSession;
    OdbcStatement(const OdbcSession& session, void* handle) : session_(&session), handle_(handle) {}
    QString wideText(int column);
    QString ansiText(int column);
    const OdbcSession* session_;
    void* handle_;  // SQLHSTMT
};

class OdbcSession {
    friend class OdbcStatement;  // its fetches are watched as well

public:
    explicit OdbcSession(const QString& connectionString);
    ~OdbcSession();
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;

    // What the driver reports through SQLGetInfo.
    QString dbmsName() const;            // SQL_DBMS_NAME
    QChar identifierQuoteChar() const;   // SQL_IDENTIFIER_QUOTE_CHAR; ' ' when it cannot quote
    QString searchPatternEscape() const; // SQL_SEARCH_PATTERN_ESCAPE; empty when there is none
    bool supportsSchemas() const;        // SQL_SCHEMA_USAGE is not 0
    bool supportsCatalogs() const;       // SQL_CATALOG_USAGE is not 0

    // True when the driver takes 8-bit text (isAnsiDriverName).
    bool ansiDriver() const { return ansiDriver_; }

    // Prepares `sql`, binds `values` to its '?' markers in order as text
    // parameters and runs it. With Warnings::Fail a statement that succeeds
    // with a warning (truncated data, a value the server changed) counts as
    // failed: the caller rolls back what it did.
    enum class Warnings { Allowed, Fail };
    OdbcStatement run(const QString& sql, const QStringList& values, Warnings warnings = Warnings::Allowed);
    // The same in two steps, for a statement run many times: prepared once,
    // then executed with each set of values (an earlier run's result set is
    // closed first).
    OdbcStatement prepare(const QString& sql);
    void execute(OdbcStatement& statement, const QStringList& values, Warnings warnings = Warnings::Allowed);

    // Runs `sql`, which has one '?' per row, once for every value of
    // `values` as one parameter array (SQL_ATTR_PARAMSET_SIZE). Every row
    // must succeed without a warning, and the rows the driver reports changed
    // must be as many as the values (when it reports them); else it throws.
    // Returns the rows changed.
    long long runArray(const QString& sql, const std::vector<QString>& values);

    // Transactions: with autocommit off, nothing is kept before commit().
    void setAutoCommit(bool on);
    void commit();
    void rollback() noexcept;

    // The catalog functions SQLTables and SQLColumns. A null argument is
    // passed as a null pointer (any); schema, table and column are search
    // patterns, so callers escape '_' and '%' with searchPatternEscape().
    OdbcStatement tables(const QString& catalog, const QString& schema, const QString& table);
    OdbcStatement columns(const QString& catalog, const QString& schema, const QString& table, const QString& column);

    // The user-facing message of a failed call on `handle` of `handleType`:
    // the driver's diagnostic records, scrubbed of the connection's secrets.
    QString diagnostics(short handleType, void* handle) const;
    [[noreturn]] void fail(short handleType, void* handle, const char* fallback) const;

private:
    QString infoText(unsigned short infoType, const char* what) const;
    unsigned int infoNumber(unsigned short infoType, const char* what) const;
    OdbcStatement newStatement();

    void bindText(void* statement, int marker, const char* bytes, qsizetype size, long long& length) const;
    [[noreturn]] void failAfter(short handleType, void* handle, const char* fallback, long long startedMs) const;

    QString connectionString_;
    std::unique_ptr<OdbcEnvironment> env_;
    void* dbc_ = nullptr;  // SQLHDBC
    std::unique_ptr<OdbcSilenceWatchdog> watchdog_;  // of the connection's sockets
    bool connected_ = false;
    bool ansiDriver_ = false;
};

}  // namespace tolvane::platform
