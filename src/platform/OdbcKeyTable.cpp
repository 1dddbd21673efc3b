#include "platform/OdbcKeyTable.h"

#include "platform/Error.h"
#include "platform/OdbcIdentifier.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTableCheck.h"

namespace tolvane::platform {

SqlDialect dialectFromDbmsName(const QString& dbmsName) {
    const QString n = dbmsName.trimmed();
    if (n.contains(QLatin1String("Microsoft SQL Server"), Qt::CaseInsensitive)) return SqlDialect::SqlServer;
    if (n.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) return SqlDialect::PostgreSql;
    if (n.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) return SqlDialect::Sqlite;
    if (n.contains(QLatin1String("MySQL"), Qt::CaseInsensitive) || n.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive))
        return SqlDialect::MySql;
    return SqlDialect::Other;
}

KeyTableStatements keyTableStatements(SqlDialect dialect, QChar quote, const QString& table, const QString& field) {
    const QString t = quoteQualifiedName(table, quote, QStringLiteral("table name"));
    const QString f = quoteSingleIdentifier(field, quote, QStringLiteral("field name"));
    KeyTableStatements s;
    // SQL Server and MySQL compare texts as if the shorter were padded with
    // blanks, so "K1" would match a stored "K1 ": their lengths (a trailing
    // blank counted) must agree as well.
    QString match = QStringLiteral("%1 = ?").arg(f);
    if (dialect == SqlDialect::SqlServer) {
        match += QStringLiteral(" AND LEN(%1 + N'x') = LEN(? + N'x')").arg(f);
        s.matchMarkers = 2;
    } else if (dialect == SqlDialect::MySql) {
        match += QStringLiteral(" AND CHAR_LENGTH(%1) = CHAR_LENGTH(?)").arg(f);
        s.matchMarkers = 2;
    }
    s.find = QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(t, match);
    s.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(t, f);
    // A plain "DELETE ... WHERE f = ?" would remove every row holding the
    // value; each system has its own way to remove just one of them.
    switch (dialect) {
        case SqlDialect::SqlServer:
            s.deleteOne = QStringLiteral("DELETE TOP (1) FROM %1 WHERE %2").arg(t, match);
            break;
        case SqlDialect::PostgreSql:
            s.deleteOne = QStringLiteral("DELETE FROM %1 WHERE ctid IN (SELECT ctid FROM %1 WHERE %2 LIMIT 1)").arg(t, match);
            break;
        case SqlDialect::Sqlite:
            s.deleteOne = QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT rowid FROM %1 WHERE %2 LIMIT 1)").arg(t, match);
            break;
        case SqlDialect::MySql:
            s.deleteOne = QStringLiteral("DELETE FROM %1 WHERE %2 LIMIT 1").arg(t, match);
            break;
        case SqlDialect::Other:
            break;
    }
    return s;
}

OdbcKeyTable::OdbcKeyTable(const QString& connectionString, const QString& table, const QString& field)
    : session_(std::make_unique<OdbcSession>(connectionString)),
      dbmsName_(session_->dbmsName()),
      dialect_(dialectFromDbmsName(dbmsName_)) {
    const QChar quote = session_->identifierQuoteChar();
    statements_ = keyTableStatements(dialect_, quote, table, field);
    checkTableAndField(*session_, quote, table, field);
}

OdbcKeyTable::~OdbcKeyTable() = default;

QStringList OdbcKeyTable::matchValues(const QString& value) const {
    QStringList values;
    for (int i = 0; i < statements_.matchMarkers; ++i) values << value;
    return values;
}

bool OdbcKeyTable::contains(const QString& value) { return session_->run(statements_.find, matchValues(value)).fetch(); }

void OdbcKeyTable::insert(const QString& value) { session_->run(statements_.insert, {value}); }

void OdbcKeyTable::checkCanDeleteOne() const {
    if (statements_.deleteOne.isEmpty())
        throw Error(QStringLiteral("Deleting a single row is not supported for the database system \"%1\"; nothing was deleted.")
                        .arg(dbmsName_)
                        .toStdString());
}

bool OdbcKeyTable::deleteOne(const QString& value) {
    checkCanDeleteOne();
    // -1: the driver cannot tell (SQL Server with NOCOUNT on); the statement ran.
    return session_->run(statements_.deleteOne, matchValues(value)).rowsAffected() != 0;
}

}  // namespace tolvane::platform
