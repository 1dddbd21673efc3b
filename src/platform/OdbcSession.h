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
#include <QChar>
#include <QString>
#include <QStringList>
#include <memory>

namespace tolvane::platform {

// How long a login may take before the driver gives up, and how long one
// statement may run; both in seconds.
inline constexpr int kOdbcLoginTimeoutSeconds = 15;
inline constexpr int kOdbcQueryTimeoutSeconds = 30;

class OdbcSession;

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
    const OdbcSession* session_;
    void* handle_;  // SQLHSTMT
};

class OdbcSession {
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

    // Prepares `sql`, binds `values` to its '?' markers in order as text
    // parameters and runs it.
    OdbcStatement run(const QString& sql, const QStringList& values);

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

    QString connectionString_;
    void* env_ = nullptr;  // SQLHENV
    void* dbc_ = nullptr;  // SQLHDBC
    bool connected_ = false;
};

}  // namespace tolvane::platform
