#include "platform/OdbcSession.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/Error.h"
#include "platform/OdbcConnectionString.h"
#include "platform/OdbcFileDatabase.h"

namespace tolvane::platform {
namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters must be UTF-16");

bool succeeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// A text as the wide-character API takes it, with its length in characters
// beside it (never SQL_NTS, so nothing depends on a terminator).
struct WideText {
    explicit WideText(const QString& s) : text(s) {}
    SQLWCHAR* data() const { return reinterpret_cast<SQLWCHAR*>(const_cast<QChar*>(text.constData())); }
    SQLSMALLINT shortLength() const { return static_cast<SQLSMALLINT>(std::min<qsizetype>(text.size(), SHRT_MAX)); }
    SQLINTEGER length() const { return static_cast<SQLINTEGER>(text.size()); }
    QString text;
};

QString fromWide(const SQLWCHAR* data, qsizetype length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(data), length);
}

// The catalog functions take a null pointer for "any" and a text otherwise.
SQLWCHAR* catalogArgument(const WideText& t) { return t.text.isNull() ? nullptr : t.data(); }
SQLSMALLINT catalogLength(const WideText& t) { return t.text.isNull() ? 0 : t.shortLength(); }

}  // namespace

OdbcSession::OdbcSession(const QString& connectionString) : connectionString_(connectionString) {
    // Before the driver sees the string: some drivers create a missing file.
    refuseMissingDatabaseFile(connectionString);
    try {
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
            throw Error("The ODBC driver manager could not be started.");
        if (!succeeded(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
            throw Error("The ODBC driver manager does not support ODBC 3.");
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)))
            fail(SQL_HANDLE_ENV, env_, "The ODBC driver manager could not make a connection.");
        SQLSetConnectAttrW(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kOdbcLoginTimeoutSeconds)), 0);
        const WideText in(connectionString);
        SQLSMALLINT outLength = 0;
        const SQLRETURN r =
            SQLDriverConnectW(dbc_, nullptr, in.data(), in.shortLength(), nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
        if (!succeeded(r)) fail(SQL_HANDLE_DBC, dbc_, "The connection could not be opened.");
        connected_ = true;
    } catch (...) {
        if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
        throw;
    }
}

OdbcSession::~OdbcSession() {
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

QString OdbcSession::diagnostics(short handleType, void* handle) const {
    QStringList messages;
    for (SQLSMALLINT record = 1;; ++record) {
        std::array<SQLWCHAR, 6> state{};
        SQLINTEGER nativeError = 0;
        std::vector<SQLWCHAR> message(1024);
        SQLSMALLINT length = 0;
        SQLRETURN r = SQLGetDiagRecW(handleType, handle, record, state.data(), &nativeError, message.data(),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
        if (r == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(static_cast<std::size_t>(length) + 1);
            r = SQLGetDiagRecW(handleType, handle, record, state.data(), &nativeError, message.data(),
                               static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!succeeded(r)) break;
        const auto n = std::clamp<qsizetype>(length, 0, static_cast<qsizetype>(message.size()) - 1);
        const QString text = fromWide(message.data(), n).trimmed();
        if (!text.isEmpty() && !messages.contains(text)) messages << text;
    }
    return scrubOdbcSecrets(messages.join(u'\n'), connectionString_);
}

void OdbcSession::fail(short handleType, void* handle, const char* fallback) const {
    const QString message = diagnostics(handleType, handle);
    throw Error(message.isEmpty() ? std::string(fallback) : message.toStdString());
}

QString OdbcSession::infoText(unsigned short infoType, const char* what) const {
    std::array<SQLWCHAR, 256> buffer{};
    SQLSMALLINT bytes = 0;
    const SQLRETURN r = SQLGetInfoW(dbc_, infoType, buffer.data(), static_cast<SQLSMALLINT>(sizeof buffer), &bytes);
    if (!succeeded(r)) throw Error(std::string("The database driver did not report its ") + what + ".");
    const auto n = std::clamp<qsizetype>(bytes / static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)), 0,
                                         static_cast<qsizetype>(buffer.size()) - 1);
    return fromWide(buffer.data(), n);
}

unsigned int OdbcSession::infoNumber(unsigned short infoType, const char* what) const {
    SQLUINTEGER value = 0;
    if (!succeeded(SQLGetInfoW(dbc_, infoType, &value, sizeof value, nullptr)))
        throw Error(std::string("The database driver did not report its ") + what + ".");
    return value;
}

QString OdbcSession::dbmsName() const { return infoText(SQL_DBMS_NAME, "database system name"); }

QChar OdbcSession::identifierQuoteChar() const {
    const QString q = infoText(SQL_IDENTIFIER_QUOTE_CHAR, "identifier quote character");
    return q.isEmpty() ? QChar(u' ') : q.front();
}

QString OdbcSession::searchPatternEscape() const {
    return infoText(SQL_SEARCH_PATTERN_ESCAPE, "search pattern escape");
}

bool OdbcSession::supportsSchemas() const { return infoNumber(SQL_SCHEMA_USAGE, "use of schemas") != 0; }
bool OdbcSession::supportsCatalogs() const { return infoNumber(SQL_CATALOG_USAGE, "use of catalogs") != 0; }

OdbcStatement OdbcSession::newStatement() {
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &hstmt)))
        fail(SQL_HANDLE_DBC, dbc_, "The database driver could not make a statement.");
    OdbcStatement statement(*this, hstmt);
    // A statement that waits for a lock would otherwise hold the window for
    // good. Drivers that cannot limit a statement refuse the attribute; the
    // statement then runs without a limit, which is all they offer.
    SQLSetStmtAttrW(hstmt, SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kOdbcQueryTimeoutSeconds)), 0);
    return statement;
}

OdbcStatement OdbcSession::run(const QString& sql, const QStringList& values) {
    OdbcStatement statement = newStatement();
    const WideText text(sql);
    if (!succeeded(SQLPrepareW(statement.handle_, text.data(), text.length())))
        fail(SQL_HANDLE_STMT, statement.handle_, "The database driver could not prepare a statement.");
    // The buffers must stay in place until SQLExecute has read them.
    std::vector<QString> buffers(values.begin(), values.end());
    std::vector<SQLLEN> lengths(buffers.size());
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        QString& v = buffers[i];
        // The length in bytes of the characters themselves: no terminator.
        lengths[i] = static_cast<SQLLEN>(v.size() * qsizetype(sizeof(SQLWCHAR)));
        const SQLULEN columnSize = static_cast<SQLULEN>(std::max<qsizetype>(v.size(), 1));
        const SQLRETURN r = SQLBindParameter(statement.handle_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                             SQL_C_WCHAR, SQL_WVARCHAR, columnSize, 0,
                                             v.data(), lengths[i], &lengths[i]);
        if (!succeeded(r)) fail(SQL_HANDLE_STMT, statement.handle_, "The database driver refused a parameter.");
    }
    const SQLRETURN r = SQLExecute(statement.handle_);
    // SQL_NO_DATA: a searched DELETE that matched nothing.
    if (!succeeded(r) && r != SQL_NO_DATA)
        fail(SQL_HANDLE_STMT, statement.handle_, "The database refused the statement.");
    SQLFreeStmt(statement.handle_, SQL_RESET_PARAMS);
    return statement;
}

OdbcStatement OdbcSession::tables(const QString& catalog, const QString& schema, const QString& table) {
    OdbcStatement statement = newStatement();
    const WideText c(catalog), s(schema), t(table);
    const SQLRETURN r = SQLTablesW(statement.handle_, catalogArgument(c), catalogLength(c), catalogArgument(s),
                                   catalogLength(s), catalogArgument(t), catalogLength(t), nullptr, 0);
    if (!succeeded(r)) fail(SQL_HANDLE_STMT, statement.handle_, "The database driver could not list its tables.");
    return statement;
}

OdbcStatement OdbcSession::columns(const QString& catalog, const QString& schema, const QString& table,
                                   const QString& column) {
    OdbcStatement statement = newStatement();
    const WideText c(catalog), s(schema), t(table), f(column);
    const SQLRETURN r =
        SQLColumnsW(statement.handle_, catalogArgument(c), catalogLength(c), catalogArgument(s), catalogLength(s),
                    catalogArgument(t), catalogLength(t), catalogArgument(f), catalogLength(f));
    if (!succeeded(r)) fail(SQL_HANDLE_STMT, statement.handle_, "The database driver could not list a table's fields.");
    return statement;
}

OdbcStatement::OdbcStatement(OdbcStatement&& other) noexcept : session_(other.session_), handle_(other.handle_) {
    other.handle_ = nullptr;
}

OdbcStatement::~OdbcStatement() {
    if (handle_) SQLFreeHandle(SQL_HANDLE_STMT, handle_);
}

bool OdbcStatement::fetch() {
    const SQLRETURN r = SQLFetch(handle_);
    if (r == SQL_NO_DATA) return false;
    // A statement without a result set (an INSERT) has no rows either.
    if (r == SQL_ERROR) {
        SQLSMALLINT columns = 0;
        if (succeeded(SQLNumResultCols(handle_, &columns)) && columns == 0) return false;
    }
    if (!succeeded(r)) session_->fail(SQL_HANDLE_STMT, handle_, "The database driver could not read a row.");
    return true;
}

QString OdbcStatement::text(int column) {
    QString out;
    std::array<SQLWCHAR, 512> buffer{};
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(handle_, static_cast<SQLUSMALLINT>(column), SQL_C_WCHAR, buffer.data(),
                                       sizeof buffer, &indicator);
        if (r == SQL_NO_DATA) break;
        if (!succeeded(r)) session_->fail(SQL_HANDLE_STMT, handle_, "The database driver could not read a value.");
        if (indicator == SQL_NULL_DATA) return {};
        // A value longer than the buffer arrives in pieces, each but the last
        // filling the buffer up to its terminator.
        const qsizetype room = static_cast<qsizetype>(buffer.size()) - 1;
        const qsizetype got = indicator == SQL_NO_TOTAL || indicator / qsizetype(sizeof(SQLWCHAR)) > room
                                  ? room
                                  : indicator / qsizetype(sizeof(SQLWCHAR));
        out += fromWide(buffer.data(), got);
        if (r == SQL_SUCCESS) break;
    }
    if (out.isNull()) out = QStringLiteral("");
    return out;
}

long long OdbcStatement::rowsAffected() {
    SQLLEN count = -1;
    if (!succeeded(SQLRowCount(handle_, &count))) return -1;
    return count;
}

}  // namespace tolvane::platform
