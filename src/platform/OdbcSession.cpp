#include "platform/OdbcSession.h"

#include <sql.h>
#include <sqlext.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlResult>
#include <QStringList>
#include <QVariant>
#include <array>
#include <atomic>

#include "platform/Error.h"
#include "platform/OdbcConnectionString.h"

namespace tolvane::platform {
namespace {

bool succeeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

QString uniqueConnectionName() {
    static std::atomic<unsigned long long> counter{0};
    return QStringLiteral("tolvane-odbc-%1").arg(++counter);
}

// The ODBC handle behind a QVariant from QSqlDriver::handle() or
// QSqlResult::handle(); null when QODBC does not hand one out.
SQLHANDLE odbcHandle(const QVariant& v) {
    if (!v.isValid() || v.metaType() != QMetaType::fromType<SQLHANDLE>()) return SQL_NULL_HANDLE;
    return *static_cast<const SQLHANDLE*>(v.constData());
}

bool hasKey(const std::vector<OdbcAttribute>& attributes, const QString& key) {
    return std::any_of(attributes.begin(), attributes.end(),
                       [&](const OdbcAttribute& a) { return a.key.compare(key, Qt::CaseInsensitive) == 0; });
}

// `connectionString` with the attribute `key` moved to the front and its
// "KEY=" left off, so that QODBC's own prefix puts it back.
QString withoutLeadingKey(const QString& connectionString, const std::vector<OdbcAttribute>& attributes,
                          const QString& key) {
    QString first;
    bool found = false;
    QStringList rest;
    for (const auto& a : attributes) {
        const QString written = connectionString.mid(a.valueStart, a.valueLength);
        if (!found && a.key.compare(key, Qt::CaseInsensitive) == 0) {
            first = written;
            found = true;
        } else {
            rest << a.key + u'=' + written;
        }
    }
    rest.prepend(first);
    return rest.join(u';');
}

}  // namespace

QString qodbcDatabaseName(const QString& connectionString) {
    const auto attributes = parseOdbcConnectionString(connectionString);
    if (connectionString.contains(QLatin1String(".dsn"), Qt::CaseInsensitive)) {
        if (hasKey(attributes, QStringLiteral("FILEDSN")))
            return withoutLeadingKey(connectionString, attributes, QStringLiteral("FILEDSN"));
        // QODBC will write "FILEDSN=" in front: an empty FILEDSN, which the
        // driver manager passes over when the string names its DRIVER.
        if (hasKey(attributes, QStringLiteral("DRIVER"))) return u';' + connectionString;
        throw Error("This connection string cannot be used: it contains the text \".dsn\" but names no DRIVER or FILEDSN.");
    }
    if (connectionString.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) ||
        connectionString.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
        return connectionString;
    if (hasKey(attributes, QStringLiteral("DSN")))
        return withoutLeadingKey(connectionString, attributes, QStringLiteral("DSN"));
    return connectionString;
}

OdbcSession::OdbcSession(const QString& connectionString)
    : name_(uniqueConnectionName()), connectionString_(connectionString) {
    bool opened = false;
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
        if (!db.isValid()) {
            failure = QStringLiteral("The ODBC database driver of Qt (QODBC) is not installed.");
        } else {
            try {
                db.setDatabaseName(qodbcDatabaseName(connectionString));
                db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(kOdbcLoginTimeoutSeconds));
                opened = db.open();
                if (!opened) failure = messageOf(db.lastError());
            } catch (const Error& e) {
                failure = QString::fromStdString(e.what());
            }
        }
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(name_);
        throw Error(failure.toStdString());
    }
}

OdbcSession::~OdbcSession() {
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QString OdbcSession::messageOf(const QSqlError& error) const {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    if (text.isEmpty()) text = QStringLiteral("The database reported an error without a message.");
    return scrubOdbcSecrets(text, connectionString_);
}

QString OdbcSession::infoText(unsigned short infoType, const char* what) const {
    const QSqlDatabase db = QSqlDatabase::database(name_, false);
    const SQLHDBC hdbc = db.driver() ? odbcHandle(db.driver()->handle()) : SQL_NULL_HANDLE;
    if (hdbc == SQL_NULL_HANDLE) throw Error("The ODBC connection handle is not available.");
    std::array<SQLCHAR, 256> buffer{};
    SQLSMALLINT length = 0;
    const SQLRETURN r = SQLGetInfo(hdbc, infoType, buffer.data(), static_cast<SQLSMALLINT>(buffer.size()), &length);
    if (!succeeded(r)) throw Error(std::string("The database driver did not report its ") + what + ".");
    const auto n = std::clamp<qsizetype>(length, 0, static_cast<qsizetype>(buffer.size()) - 1);
    return QString::fromUtf8(reinterpret_cast<const char*>(buffer.data()), n);
}

QString OdbcSession::dbmsName() const { return infoText(SQL_DBMS_NAME, "database system name"); }

QChar OdbcSession::identifierQuoteChar() const {
    const QString q = infoText(SQL_IDENTIFIER_QUOTE_CHAR, "identifier quote character");
    return q.isEmpty() ? QChar(u' ') : q.front();
}

QSqlQuery OdbcSession::run(const QString& sql, const QVariantList& values) {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    query.setForwardOnly(true);
    if (!query.prepare(sql)) throw Error(messageOf(query.lastError()).toStdString());
    // A statement that waits for a lock would otherwise hold the window for
    // good. Drivers that cannot limit a statement refuse the attribute; the
    // statement then runs without a limit, which is all they offer.
    const SQLHSTMT hstmt = query.result() ? odbcHandle(query.result()->handle()) : SQL_NULL_HANDLE;
    if (hstmt != SQL_NULL_HANDLE) {
        const SQLRETURN r = SQLSetStmtAttr(hstmt, SQL_ATTR_QUERY_TIMEOUT,
                                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kOdbcQueryTimeoutSeconds)), 0);
        if (!succeeded(r)) {
            // Not supported by this driver: no limit, as said above.
        }
    }
    for (const auto& v : values) query.addBindValue(v);
    if (!query.exec()) throw Error(messageOf(query.lastError()).toStdString());
    return query;
}

}  // namespace tolvane::platform
