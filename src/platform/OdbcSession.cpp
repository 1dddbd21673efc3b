/*
 * Wraps one ODBC connection handle and the statements made on it. The constructor opens the
 * connection under login time-outs and a login watchdog, then keeps a session watchdog that most
 * calls waiting on the server hold a watch on. Driver diagnostics become tolvane::Error with
 * secrets scrubbed. Values are bound as UTF-16 or, for an ANSI driver, as local 8-bit text, and
 * read back the same way, chosen by ansiDriver_. An OdbcStatement owns its statement handle but
 * only points at its session, so it must not outlive the OdbcSession that made it.
 */
#include "platform/OdbcSession.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <vector>

#include "platform/Error.h"
#include "platform/OdbcConnectionString.h"
#include "platform/OdbcDataSource.h"
#include "platform/OdbcEnvironment.h"
#include "platform/OdbcFileDatabase.h"
#include "platform/OdbcSilenceWatchdog.h"

namespace tolvane::platform {
namespace {

// fromWide and WideText reinterpret SQLWCHAR buffers as char16_t and QChar, which holds only when
// both are 16 bits wide.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters must be UTF-16");

// A text as the wide-character API takes it, with its length in characters
// beside it (never SQL_NTS, so nothing depends on a terminator).
struct WideText {
    // Keeps its own QString, so data() stays valid for as long as the WideText lives.
    explicit WideText(const QString& s) : text(s) {}
    SQLWCHAR* data() const { return reinterpret_cast<SQLWCHAR*>(const_cast<QChar*>(text.constData())); }
    // Clamped to SHRT_MAX because the API arguments that take this length are SQLSMALLINT.
    SQLSMALLINT shortLength() const { return static_cast<SQLSMALLINT>(std::min<qsizetype>(text.size(), SHRT_MAX)); }
    // The full length for SQLPrepareW, whose length argument is SQLINTEGER.
    SQLINTEGER length() const { return static_cast<SQLINTEGER>(text.size()); }
    QString text;
};

// `length` counts UTF-16 units, not bytes.
QString fromWide(const SQLWCHAR* data, qsizetype length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(data), length);
}

// The catalog functions take a null pointer for "any" and a text otherwise.
SQLWCHAR* catalogArgument(const WideText& t) { return t.text.isNull() ? nullptr : t.data(); }
// A null QString passes a null pointer, meaning any name. An empty but non-null one passes a
// pointer with length 0, which asks for an empty name.
SQLSMALLINT catalogLength(const WideText& t) { return t.text.isNull() ? 0 : t.shortLength(); }

// A steady clock, so a change of the system clock cannot distort the waits that failAfter reports.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ODBC takes integer attributes as a pointer-sized value in the pointer argument.
SQLPOINTER seconds(int n) { return reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(n)); }

// A case-insensitive substring test on the resolved driver name; a name such as "MariaDB Unicode"
// matches through "maria".
bool isMySqlDriver(const QString& driver) {
    return driver.contains(QLatin1String("maria"), Qt::CaseInsensitive) ||
           driver.contains(QLatin1String("mysql"), Qt::CaseInsensitive) ||
           driver.contains(QLatin1String("maodbc"), Qt::CaseInsensitive) ||
           driver.contains(QLatin1String("myodbc"), Qt::CaseInsensitive);
}

}  // namespace

// True when the trimmed name ends in "odbc", optional digits, "a", then optional extensions:
// "libmyodbc8a.so" matches, while "libmyodbc8w.so" does not.
bool isAnsiDriverName(const QString& driverLibrary) {
    static const QRegularExpression ansi(QStringLiteral(R"(odbc\d*a(\.[a-z0-9]+)*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return ansi.match(driverLibrary.trimmed()).hasMatch();
}

// Returns any other driver's string unchanged, and only appends keys the user has not set.
QString withDriverTimeouts(const QString& connectionString) {
    if (!isMySqlDriver(resolvedOdbcDriver(connectionString))) return connectionString;
    // These drivers ignore SQL_ATTR_LOGIN_TIMEOUT, and their statement time-out
    // is the server's own, which a paused server never applies: only a time-out
    // on the socket ends the wait.
    const auto attributes = parseOdbcConnectionString(connectionString);
    QString out = connectionString;
    const auto add = [&](const char* key, int value) {
        // A key the connection string already holds keeps the user's value.
        if (!odbcAttributeValue(attributes, {QString::fromLatin1(key)}).isNull()) return;
        // A separator only when needed. "DSN=x" becomes "DSN=x;CONN_TIMEOUT=…", while an empty
        // string gets no leading ';'.
        if (!out.isEmpty() && !out.endsWith(u';')) out += u';';
        out += QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(value);
    };
    add("CONN_TIMEOUT", kOdbcLoginTimeoutSeconds);
    add("READ_TIMEOUT", kOdbcQueryTimeoutSeconds);
    add("WRITE_TIMEOUT", kOdbcQueryTimeoutSeconds);
    return out;
}

OdbcSession::OdbcSession(const QString& connectionString) : connectionString_(connectionString) {
    // Before the driver sees the string: some drivers create a missing file.
    refuseMissingDatabaseFile(connectionString);
    env_ = std::make_unique<OdbcEnvironment>();
    // No connection handle exists yet, so the diagnostics come from the environment handle and
    // there is nothing to free.
    if (!odbcSucceeded(SQLAllocHandle(SQL_HANDLE_DBC, env_->get(), &dbc_)))
        fail(SQL_HANDLE_ENV, env_->get(), "The ODBC driver manager could not make a connection.");
    // From here any throw frees the connection handle before it propagates.
    try {
        // The return values are ignored: a driver that refuses these attributes keeps its own
        // defaults.
        SQLSetConnectAttrW(dbc_, SQL_ATTR_LOGIN_TIMEOUT, seconds(kOdbcLoginTimeoutSeconds), 0);
        SQLSetConnectAttrW(dbc_, SQL_ATTR_CONNECTION_TIMEOUT, seconds(kOdbcQueryTimeoutSeconds), 0);
        const WideText in(withDriverTimeouts(connectionString));
        SQLSMALLINT outLength = 0;
        // The start time lets failAfter add how long the login waited.
        const long long started = nowMs();
        // Taken before the driver connects. The login watchdog starts from it, and so, through
        // opened(), does the session's watchdog.
        const SocketSnapshot before;
        SQLRETURN r = SQL_ERROR;
        {
            // A driver may time each attempt and then try again (FreeTDS
            // tries one protocol version after another), so that a server
            // that accepts and stays silent holds the login for minutes.
            OdbcSilenceWatchdog login(before, kOdbcLoginTimeoutSeconds + 10, 10);
            // The scope ends this watch and the login watchdog as soon as SQLDriverConnectW
            // returns, before its result is checked.
            const auto watch = login.watch();
            r = SQLDriverConnectW(dbc_, nullptr, in.data(), in.shortLength(), nullptr, 0, &outLength,
                                  SQL_DRIVER_NOPROMPT);
        }
        // failAfter, so that a login that timed out also says how long the server stayed silent.
        if (!odbcSucceeded(r)) failAfter(SQL_HANDLE_DBC, dbc_, "The connection could not be opened.", started);
        connected_ = true;
        // Made only after a successful connect. Every later call that dereferences watchdog_
        // relies on it existing.
        watchdog_ = std::make_unique<OdbcSilenceWatchdog>(SocketSnapshot::opened(before), kOdbcSilenceLimitSeconds);
        // Set last. Every later bind and read chooses between 8-bit and UTF-16 text by this flag.
        ansiDriver_ = isAnsiDriverName(infoText(SQL_DRIVER_NAME, "library name"));
    } catch (...) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        throw;
    }
}

OdbcSession::~OdbcSession() {
    // The watchdog stops before the connection is disconnected and freed.
    watchdog_.reset();
    if (connected_) SQLDisconnect(dbc_);
    // Freed whether or not the connection was ever opened.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

QString OdbcSession::diagnostics(short handleType, void* handle) const {
    QStringList messages;
    // Reads diagnostic records from 1 upward until SQLGetDiagRecW stops succeeding, normally with
    // SQL_NO_DATA after the last one.
    for (SQLSMALLINT record = 1;; ++record) {
        std::array<SQLWCHAR, 6> state{};
        SQLINTEGER nativeError = 0;
        std::vector<SQLWCHAR> message(1024);
        SQLSMALLINT length = 0;
        SQLRETURN r = SQLGetDiagRecW(handleType, handle, record, state.data(), &nativeError, message.data(),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
        // A truncated message reports its full length, so the record is read again into a buffer
        // of that length plus a terminator.
        if (r == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(static_cast<std::size_t>(length) + 1);
            r = SQLGetDiagRecW(handleType, handle, record, state.data(), &nativeError, message.data(),
                               static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!odbcSucceeded(r)) break;
        // Clamping keeps a negative length, or one beyond the buffer, from reading outside it.
        const auto n = std::clamp<qsizetype>(length, 0, static_cast<qsizetype>(message.size()) - 1);
        const QString text = fromWide(message.data(), n).trimmed();
        // Empty and repeated messages are dropped, and the driver's order is kept.
        if (!text.isEmpty() && !messages.contains(text)) messages << text;
    }
    // Parts of the connection string that are secret are removed before the text can reach an
    // Error.
    return scrubOdbcSecrets(messages.join(u'\n'), connectionString_);
}

void OdbcSession::fail(short handleType, void* handle, const char* fallback) const {
    const QString message = diagnostics(handleType, handle);
    // The fallback is used only when the driver left no diagnostic text.
    throw Error(message.isEmpty() ? std::string(fallback) : message.toStdString());
}

void OdbcSession::failAfter(short handleType, void* handle, const char* fallback, long long startedMs) const {
    QString message = diagnostics(handleType, handle);
    if (message.isEmpty()) message = QString::fromUtf8(fallback);
    // The driver's own words for a time-out vary ("Lost connection", "Read
    // timeout", "canceled"); the user is told what happened as well.
    const long long waited = (nowMs() - startedMs) / 1000;
    // Compared with the login limit even for statements and commits.
    if (waited + 1 >= kOdbcLoginTimeoutSeconds)
        message += QStringLiteral("\nThe database server gave no answer for %1 seconds.").arg(waited);
    throw Error(message.toStdString());
}

void OdbcSession::setAutoCommit(bool on) {
    const SQLRETURN r = SQLSetConnectAttrW(
        dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0);
    if (!odbcSucceeded(r)) fail(SQL_HANDLE_DBC, dbc_, "The database driver cannot run a transaction.");
}

void OdbcSession::commit() {
    const long long started = nowMs();
    // The watch covers the blocking SQLEndTran.
    const auto watch = watchdog_->watch();
    if (!odbcSucceeded(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT)))
        failAfter(SQL_HANDLE_DBC, dbc_, "The database could not commit.", started);
}

// The result is ignored and nothing is thrown, so this can run while an earlier error is already
// propagating.
void OdbcSession::rollback() noexcept {
    const auto watch = watchdog_->watch();
    SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
}

QString OdbcSession::infoText(unsigned short infoType, const char* what) const {
    std::array<SQLWCHAR, 256> buffer{};
    SQLSMALLINT bytes = 0;
    // The buffer length is given in bytes, and `bytes` comes back in bytes.
    const SQLRETURN r = SQLGetInfoW(dbc_, infoType, buffer.data(), static_cast<SQLSMALLINT>(sizeof buffer), &bytes);
    if (!odbcSucceeded(r)) throw Error(std::string("The database driver did not report its ") + what + ".");
    // Bytes become characters, clamped to 255 so that a value longer than the buffer is cut rather
    // than read past it.
    const auto n = std::clamp<qsizetype>(bytes / static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)), 0,
                                         static_cast<qsizetype>(buffer.size()) - 1);
    return fromWide(buffer.data(), n);
}

unsigned int OdbcSession::infoNumber(unsigned short infoType, const char* what) const {
    SQLUINTEGER value = 0;
    if (!odbcSucceeded(SQLGetInfoW(dbc_, infoType, &value, sizeof value, nullptr)))
        throw Error(std::string("The database driver did not report its ") + what + ".");
    return value;
}

QString OdbcSession::dbmsName() const { return infoText(SQL_DBMS_NAME, "database system name"); }

QChar OdbcSession::identifierQuoteChar() const {
    const QString q = infoText(SQL_IDENTIFIER_QUOTE_CHAR, "identifier quote character");
    // A space, which ODBC reports when the driver does not quote identifiers. An empty answer is
    // mapped to a space too.
    return q.isEmpty() ? QChar(u' ') : q.front();
}

QString OdbcSession::searchPatternEscape() const {
    return infoText(SQL_SEARCH_PATTERN_ESCAPE, "search pattern escape");
}

// Each answer is a bitmask of where schemas or catalogs may appear; any bit set counts as
// supported.
bool OdbcSession::supportsSchemas() const { return infoNumber(SQL_SCHEMA_USAGE, "use of schemas") != 0; }
bool OdbcSession::supportsCatalogs() const { return infoNumber(SQL_CATALOG_USAGE, "use of catalogs") != 0; }

OdbcStatement OdbcSession::newStatement() {
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    if (!odbcSucceeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &hstmt)))
        fail(SQL_HANDLE_DBC, dbc_, "The database driver could not make a statement.");
    // Wrapped at once, so the statement object owns the handle from here on.
    OdbcStatement statement(*this, hstmt);
    // A statement that waits for a lock would otherwise hold the window for
    // good. Drivers that cannot limit a statement refuse the attribute; the
    // statement then runs without a limit, which is all they offer.
    SQLSetStmtAttrW(hstmt, SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kOdbcQueryTimeoutSeconds)), 0);
    return statement;
}

void OdbcSession::bindText(void* statement, int marker, const char* bytes, qsizetype size, long long& length) const {
    // The length of the characters themselves: no terminator counted.
    length = size;
    // The declared size in characters: bytes for an ANSI driver, bytes halved for UTF-16. For
    // example, "abc" is 6 bytes, which gives 3.
    const qsizetype characters = ansiDriver_ ? size : size / qsizetype(sizeof(SQLWCHAR));
    // At least 1, so an empty value still declares a size of one character.
    const SQLULEN columnSize = static_cast<SQLULEN>(std::max<qsizetype>(characters, 1));
    // The driver reads the length through this pointer at SQLExecute, so the caller's `length`
    // must outlive that call.
    auto* lengthPtr = reinterpret_cast<SQLLEN*>(&length);
    static_assert(sizeof(SQLLEN) == sizeof(long long));
    // An input parameter is only read.
    auto* data = const_cast<char*>(bytes);
    // The buffer length passed is the value's own byte length.
    const SQLRETURN r = ansiDriver_
        ? SQLBindParameter(statement, static_cast<SQLUSMALLINT>(marker), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                           columnSize, 0, data, length, lengthPtr)
        : SQLBindParameter(statement, static_cast<SQLUSMALLINT>(marker), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                           columnSize, 0, data, length, lengthPtr);
    if (!odbcSucceeded(r)) fail(SQL_HANDLE_STMT, statement, "The database driver refused a parameter.");
}

namespace {

// A value as the driver takes it: UTF-16, or for an ANSI driver the
// system's 8-bit code page.
QByteArray driverText(const QString& value, bool ansi) {
    if (ansi) return value.toLocal8Bit();
    return QByteArray(reinterpret_cast<const char*>(value.utf16()), value.size() * qsizetype(sizeof(char16_t)));
}

}  // namespace

OdbcStatement OdbcSession::prepare(const QString& sql) {
    OdbcStatement statement = newStatement();
    const WideText text(sql);
    if (!odbcSucceeded(SQLPrepareW(statement.handle_, text.data(), text.length())))
        fail(SQL_HANDLE_STMT, statement.handle_, "The database driver could not prepare a statement.");
    return statement;
}

void OdbcSession::execute(OdbcStatement& statement, const QStringList& values, Warnings warnings) {
    // Closes a cursor left by an earlier run, so the same prepared statement can run again.
    SQLFreeStmt(statement.handle_, SQL_CLOSE);  // a result set of an earlier run
    // What is bound must stay in place until SQLExecute has read it: the
    // values themselves for a Unicode driver (a batch of rows is one long
    // text, not copied again), their conversions for an ANSI one.
    std::vector<QByteArray> converted;
    // Converted once, all before any binding, and kept in `converted` until the end of this call.
    if (ansiDriver_) {
        converted.reserve(static_cast<std::size_t>(values.size()));
        for (const QString& v : values) converted.push_back(driverText(v, true));
    }
    // Bound by address, so this vector must live until after SQLExecute.
    std::vector<long long> lengths(static_cast<std::size_t>(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (ansiDriver_)
            bindText(statement.handle_, int(i + 1), converted[k].constData(), converted[k].size(), lengths[k]);
        else
            bindText(statement.handle_, int(i + 1), reinterpret_cast<const char*>(values[i].constData()),
                     values[i].size() * qsizetype(sizeof(char16_t)), lengths[k]);
    }
    const long long started = nowMs();
    const auto watch = watchdog_->watch();
    const SQLRETURN r = SQLExecute(statement.handle_);
    // SQL_NO_DATA: a searched DELETE that matched nothing.
    if (!odbcSucceeded(r) && r != SQL_NO_DATA)
        failAfter(SQL_HANDLE_STMT, statement.handle_, "The database refused the statement.", started);
    // With Warnings::Fail, SQL_SUCCESS_WITH_INFO (for instance a value cut to fit) is an error;
    // OdbcKeyTable::insert relies on this to refuse altered values.
    if (r == SQL_SUCCESS_WITH_INFO && warnings == Warnings::Fail)
        fail(SQL_HANDLE_STMT, statement.handle_, "The database changed the value it was given.");
    // Unbinds the parameters, so the statement keeps no pointers into this call's locals.
    SQLFreeStmt(statement.handle_, SQL_RESET_PARAMS);
}

// The statement is returned so the caller can fetch its rows or read rowsAffected().
OdbcStatement OdbcSession::run(const QString& sql, const QStringList& values, Warnings warnings) {
    OdbcStatement statement = prepare(sql);
    execute(statement, values, warnings);
    return statement;
}

long long OdbcSession::runArray(const QString& sql, const std::vector<QString>& values) {
    // An empty batch prepares nothing and reports 0 rows.
    if (values.empty()) return 0;
    OdbcStatement statement = newStatement();
    const WideText text(sql);
    if (!odbcSucceeded(SQLPrepareW(statement.handle_, text.data(), text.length())))
        fail(SQL_HANDLE_STMT, statement.handle_, "The database driver could not prepare a statement.");
    // Column-wise binding: one buffer of equal slots, one length per row.
    const std::size_t n = values.size();
    std::vector<QByteArray> texts;
    texts.reserve(n);
    // Starts at 1, so a batch of empty values still gets slots of nonzero size.
    qsizetype width = 1;
    for (const QString& v : values) {
        texts.push_back(driverText(v, ansiDriver_));
        width = std::max(width, texts.back().size());
    }
    const qsizetype unit = ansiDriver_ ? 1 : qsizetype(sizeof(SQLWCHAR));
    // Example: UTF-16 rows whose longest is "abcd" (8 bytes) get slots of 10 bytes; three rows
    // make a 30-byte buffer, with row i at i×10.
    const qsizetype slot = width + unit;  // room for a terminator some drivers write
    // Zero-filled, so every slot already ends in a terminator.
    QByteArray buffer(slot * qsizetype(n), '\0');
    std::vector<SQLLEN> lengths(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::copy(texts[i].cbegin(), texts[i].cend(), buffer.data() + qsizetype(i) * slot);
        lengths[i] = texts[i].size();
    }
    // Starts as SQL_PARAM_UNUSED, so a row the driver never marks counts as unknown rather than
    // stored.
    std::vector<SQLUSMALLINT> status(n, SQL_PARAM_UNUSED);
    SQLULEN processed = 0;
    const auto attr = [&](SQLINTEGER a, SQLPOINTER v) {
        if (!odbcSucceeded(SQLSetStmtAttrW(statement.handle_, a, v, 0)))
            fail(SQL_HANDLE_STMT, statement.handle_, "The database driver cannot take rows in arrays.");
    };
    // Each attribute must be accepted before execution; a driver that refuses any one of them
    // cannot take arrays, and the call throws.
    attr(SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_PARAM_BIND_BY_COLUMN)));
    attr(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(n)));
    attr(SQL_ATTR_PARAM_STATUS_PTR, status.data());
    attr(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed);
    // The longest value in characters: 8 bytes of UTF-16 gives 4.
    const SQLULEN columnSize = static_cast<SQLULEN>(width / unit);
    const SQLRETURN b = ansiDriver_
        ? SQLBindParameter(statement.handle_, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, columnSize, 0, buffer.data(),
                           slot, lengths.data())
        : SQLBindParameter(statement.handle_, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, columnSize, 0,
                           buffer.data(), slot, lengths.data());
    if (!odbcSucceeded(b)) fail(SQL_HANDLE_STMT, statement.handle_, "The database driver refused a parameter.");
    const long long started = nowMs();
    const auto watch = watchdog_->watch();
    const SQLRETURN r = SQLExecute(statement.handle_);
    if (!odbcSucceeded(r)) failAfter(SQL_HANDLE_STMT, statement.handle_, "The database refused the rows.", started);
    // Any warning fails the whole batch. Rows already stored are left to the caller's transaction
    // to undo.
    if (r == SQL_SUCCESS_WITH_INFO) fail(SQL_HANDLE_STMT, statement.handle_, "The database changed a value it was given.");
    // Each row's status, where the driver fills them in; else its row count.
    std::size_t succeeded = 0;
    // The per-row statuses are trusted only when the driver reports having processed all n rows.
    bool statusKnown = processed == n;
    for (std::size_t i = 0; i < n && statusKnown; ++i) {
        if (status[i] == SQL_PARAM_SUCCESS) ++succeeded;
        else if (status[i] == SQL_PARAM_UNUSED || status[i] == SQL_PARAM_DIAG_UNAVAILABLE) statusKnown = false;
        else fail(SQL_HANDLE_STMT, statement.handle_, "The database did not store every row.");
    }
    if (statusKnown) return static_cast<long long>(succeeded);
    SQLLEN count = -1;
    // A row count that differs from n throws, so 3 stored of 5 fails. A driver that reports no
    // count is taken at its word, and n is returned.
    if (odbcSucceeded(SQLRowCount(statement.handle_, &count)) && count >= 0 && static_cast<std::size_t>(count) != n)
        throw Error(QStringLiteral("The database stored %1 of %2 rows.").arg(count).arg(n).toStdString());
    return static_cast<long long>(n);
}

OdbcStatement OdbcSession::tables(const QString& catalog, const QString& schema, const QString& table) {
    OdbcStatement statement = newStatement();
    // Null strings become null pointers, meaning any catalog, schema or table.
    const WideText c(catalog), s(schema), t(table);
    const auto watch = watchdog_->watch();
    const SQLRETURN r = SQLTablesW(statement.handle_, catalogArgument(c), catalogLength(c), catalogArgument(s),
                                   catalogLength(s), catalogArgument(t), catalogLength(t), nullptr, 0);
    if (!odbcSucceeded(r)) fail(SQL_HANDLE_STMT, statement.handle_, "The database driver could not list its tables.");
    return statement;
}

OdbcStatement OdbcSession::columns(const QString& catalog, const QString& schema, const QString& table,
                                   const QString& column) {
    OdbcStatement statement = newStatement();
    const WideText c(catalog), s(schema), t(table), f(column);
    const auto watch = watchdog_->watch();
    const SQLRETURN r =
        SQLColumnsW(statement.handle_, catalogArgument(c), catalogLength(c), catalogArgument(s), catalogLength(s),
                    catalogArgument(t), catalogLength(t), catalogArgument(f), catalogLength(f));
    if (!odbcSucceeded(r)) fail(SQL_HANDLE_STMT, statement.handle_, "The database driver could not list a table's fields.");
    return statement;
}

// The moved-from object loses its handle, so only one destructor frees it.
OdbcStatement::OdbcStatement(OdbcStatement&& other) noexcept : session_(other.session_), handle_(other.handle_) {
    other.handle_ = nullptr;
}

OdbcStatement::~OdbcStatement() {
    if (handle_) SQLFreeHandle(SQL_HANDLE_STMT, handle_);
}

bool OdbcStatement::fetch() {
    const auto watch = session_->watchdog_->watch();
    const SQLRETURN r = SQLFetch(handle_);
    // SQL_NO_DATA marks the end of the result set.
    if (r == SQL_NO_DATA) return false;
    if (!odbcSucceeded(r)) session_->fail(SQL_HANDLE_STMT, handle_, "The database driver could not read a row.");
    return true;
}

// The same ANSI or Unicode choice that binding makes.
QString OdbcStatement::text(int column) { return session_->ansiDriver() ? ansiText(column) : wideText(column); }

QString OdbcStatement::wideText(int column) {
    QString out;
    std::array<SQLWCHAR, 512> buffer{};
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(handle_, static_cast<SQLUSMALLINT>(column), SQL_C_WCHAR, buffer.data(),
                                       sizeof buffer, &indicator);
        if (r == SQL_NO_DATA) break;
        if (!odbcSucceeded(r)) session_->fail(SQL_HANDLE_STMT, handle_, "The database driver could not read a value.");
        // SQL NULL gives a null QString, which callers can tell from an empty one.
        if (indicator == SQL_NULL_DATA) return {};
        // A value longer than the buffer arrives in pieces, each but the last
        // filling the buffer up to its terminator.
        const qsizetype room = static_cast<qsizetype>(buffer.size()) - 1;
        // The indicator counts the bytes still to come. When that is unknown or larger than the
        // room, the buffer is full. Example: a 600-character value gives 511 characters first
        // (indicator 1200), then 89 (indicator 178, SQL_SUCCESS).
        const qsizetype got = indicator == SQL_NO_TOTAL || indicator / qsizetype(sizeof(SQLWCHAR)) > room
                                  ? room
                                  : indicator / qsizetype(sizeof(SQLWCHAR));
        out += fromWide(buffer.data(), got);
        if (r == SQL_SUCCESS) break;
    }
    // A non-null value always comes back as a non-null QString, even when it is empty.
    if (out.isNull()) out = QStringLiteral("");
    return out;
}

QString OdbcStatement::ansiText(int column) {
    QByteArray out;
    std::array<char, 1024> buffer{};
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(handle_, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, buffer.data(),
                                       sizeof buffer, &indicator);
        if (r == SQL_NO_DATA) break;
        if (!odbcSucceeded(r)) session_->fail(SQL_HANDLE_STMT, handle_, "The database driver could not read a value.");
        if (indicator == SQL_NULL_DATA) return {};
        const qsizetype room = static_cast<qsizetype>(buffer.size()) - 1;
        // The same as wideText, counted in bytes, with 1023 of room.
        const qsizetype got = indicator == SQL_NO_TOTAL || indicator > room ? room : indicator;
        out.append(buffer.data(), got);
        if (r == SQL_SUCCESS) break;
    }
    // Decoded with the local 8-bit code page, the same one driverText encodes with.
    QString text = QString::fromLocal8Bit(out);
    if (text.isNull()) text = QStringLiteral("");
    return text;
}

long long OdbcStatement::rowsAffected() {
    SQLLEN count = -1;
    // -1 when the driver cannot report a count.
    if (!odbcSucceeded(SQLRowCount(handle_, &count))) return -1;
    return count;
}

}  // namespace tolvane::platform
