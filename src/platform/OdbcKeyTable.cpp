#include "platform/OdbcKeyTable.h"

#include <QSqlQuery>

#include "platform/Error.h"
#include "platform/OdbcIdentifier.h"
#include "platform/OdbcSession.h"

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
    s.find = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(t, f);
    s.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(t, f);
    // A plain "DELETE ... WHERE f = ?" would remove every row holding the
    // value; each system has its own way to remove just one of them.
    switch (dialect) {
        case SqlDialect::SqlServer:
            s.deleteOne = QStringLiteral("DELETE TOP (1) FROM %1 WHERE %2 = ?").arg(t, f);
            break;
        case SqlDialect::PostgreSql:
            s.deleteOne = QStringLiteral("DELETE FROM %1 WHERE ctid IN (SELECT ctid FROM %1 WHERE %2 = ? LIMIT 1)").arg(t, f);
            break;
        case SqlDialect::Sqlite:
            s.deleteOne = QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT rowid FROM %1 WHERE %2 = ? LIMIT 1)").arg(t, f);
            break;
        case SqlDialect::MySql:
            s.deleteOne = QStringLiteral("DELETE FROM %1 WHERE %2 = ? LIMIT 1").arg(t, f);
            break;
        case SqlDialect::Other:
            break;
    }
    return s;
}

OdbcKeyTable::OdbcKeyTable(const QString& connectionString, const QString& table, const QString& field)
    : session_(std::make_unique<OdbcSession>(connectionString)),
      dbmsName_(session_->dbmsName()),
      dialect_(dialectFromDbmsName(dbmsName_)),
      statements_(keyTableStatements(dialect_, session_->identifierQuoteChar(), table, field)) {}

OdbcKeyTable::~OdbcKeyTable() = default;

bool OdbcKeyTable::contains(const QString& value) {
    QSqlQuery q = session_->run(statements_.find, {value});
    const bool found = q.next();
    if (!found && q.lastError().isValid()) throw Error(session_->messageOf(q.lastError()).toStdString());
    return found;
}

void OdbcKeyTable::insert(const QString& value) { session_->run(statements_.insert, {value}); }

void OdbcKeyTable::checkCanDeleteOne() const {
    if (statements_.deleteOne.isEmpty())
        throw Error(QStringLiteral("Deleting a single row is not supported for the database system \"%1\"; nothing was deleted.")
                        .arg(dbmsName_)
                        .toStdString());
}

bool OdbcKeyTable::deleteOne(const QString& value) {
    checkCanDeleteOne();
    QSqlQuery q = session_->run(statements_.deleteOne, {value});
    // -1: the driver cannot tell (SQL Server with NOCOUNT on); the statement ran.
    return q.numRowsAffected() != 0;
}

}  // namespace tolvane::platform
