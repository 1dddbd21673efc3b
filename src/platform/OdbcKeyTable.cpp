#include "platform/OdbcKeyTable.h"

#include <algorithm>

#include "platform/Error.h"
#include "platform/OdbcEnvironment.h"  // the ODBC headers, as each system needs them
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

QString sqliteRowIdName(const QStringList& columns) {
    for (const char* name : {"rowid", "oid", "_rowid_"}) {
        const bool taken = std::any_of(columns.begin(), columns.end(), [&](const QString& c) {
            return c.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        });
        if (!taken) return QString::fromLatin1(name);
    }
    return {};
}

KeyTableStatements keyTableStatements(SqlDialect dialect, QChar quote, const QString& table, const QString& field,
                                      const QString& rowIdName) {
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
    s.values = QStringLiteral("SELECT %2 FROM %1 WHERE %2 IS NOT NULL").arg(t, f);
    s.count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(t);
    s.table = t;
    s.field = f;
    // A plain "DELETE ... WHERE f = ?" would remove every row holding the
    // value; each system has its own way to remove just one of them.
    switch (dialect) {
        case SqlDialect::SqlServer:
            s.deleteOne = QStringLiteral("DELETE TOP (1) FROM %1 WHERE %2").arg(t, match);
            break;
        case SqlDialect::PostgreSql:
            // A row's position (ctid) is unique only within one table: a
            // partitioned or inherited table spans several, so the table's
            // oid goes with it.
            s.deleteOne = QStringLiteral(
                              "DELETE FROM %1 WHERE (tableoid, ctid) IN (SELECT tableoid, ctid FROM %1 WHERE %2 LIMIT 1)")
                              .arg(t, match);
            break;
        case SqlDialect::Sqlite:
            // Under a name no column takes, the row id is the real one.
            if (!rowIdName.isEmpty())
                s.deleteOne = QStringLiteral("DELETE FROM %1 WHERE %3 IN (SELECT %3 FROM %1 WHERE %2 LIMIT 1)")
                                  .arg(t, match, rowIdName);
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
      table_(table),
      field_(field),
      dbmsName_(session_->dbmsName()),
      dialect_(dialectFromDbmsName(dbmsName_)) {
    const QChar quote = session_->identifierQuoteChar();
    statements_ = keyTableStatements(dialect_, quote, table, field);
    checked_ = checkTableAndField(*session_, quote, table, field);
    if (dialect_ == SqlDialect::Sqlite)
        statements_ = keyTableStatements(dialect_, quote, table, field, sqliteRowIdName(tableColumns(*session_, checked_)));
    if (dialect_ == SqlDialect::MySql) session_->run(kMySqlStrictSession, {});
}

OdbcKeyTable::~OdbcKeyTable() = default;

QStringList OdbcKeyTable::matchValues(const QString& value) const {
    QStringList values;
    for (int i = 0; i < statements_.matchMarkers; ++i) values << value;
    return values;
}

bool OdbcKeyTable::contains(const QString& value) { return session_->run(statements_.find, matchValues(value)).fetch(); }

void OdbcKeyTable::insert(const QString& value) {
    session_->setAutoCommit(false);
    try {
        const long long rows =
            session_->run(statements_.insert, {value}, OdbcSession::Warnings::Fail).rowsAffected();
        if (rows != 1 && rows != -1)
            throw Error(QStringLiteral("The database reported %1 rows stored instead of one; nothing was kept.")
                            .arg(rows)
                            .toStdString());
        if (!contains(value))
            throw Error("The database did not store the value as given (a column too short, or a value it "
                        "changed); nothing was kept.");
        session_->commit();
    } catch (...) {
        session_->rollback();
        throw;
    }
    session_->setAutoCommit(true);
}

void OdbcKeyTable::checkCanDeleteOne() const {
    if (statements_.deleteOne.isEmpty() && dialect_ == SqlDialect::Sqlite)
        throw Error("The table has columns named rowid, oid and _rowid_, which hide the row id that deleting a "
                    "single row needs; nothing was deleted.");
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

QSet<QString> OdbcKeyTable::storedValues() {
    QSet<QString> out;
    OdbcStatement rows = session_->run(statements_.values, {});
    while (rows.fetch()) out.insert(rows.text(1));
    return out;
}

void OdbcKeyTable::beginTransaction() { session_->setAutoCommit(false); }

namespace {

// A PostgreSQL array literal of texts: every element quoted, with '"' and
// '\\' escaped, so that no value can end an element or the array.
QString postgresTextArray(const std::vector<QString>& values) {
    qsizetype size = 2;
    for (const QString& v : values) size += v.size() + 3;
    QString out;
    out.reserve(size);
    out += u'{';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += u',';
        out += u'"';
        const QString& v = values[i];
        if (!v.contains(u'"') && !v.contains(u'\\')) {
            out += v;  // a digest, as a rule: taken whole
        } else {
            for (const QChar c : v) {
                if (c == u'"' || c == u'\\') out += u'\\';
                out += c;
            }
        }
        out += u'"';
    }
    out += u'}';
    return out;
}

// A character that occurs in none of `values`, to join them with; a null
// character when each candidate occurs somewhere, or when the joined text
// would be empty (which splits into no element at all).
QChar unusedSeparator(const std::vector<QString>& values) {
    if (values.size() == 1 && values.front().isEmpty()) return {};
    for (const QChar c : {u',', u'\n', u'\t', u'|', u'\x1f', u'\x1e', u'~'}) {
        if (std::none_of(values.begin(), values.end(), [c](const QString& v) { return v.contains(c); })) return c;
    }
    return {};
}

}  // namespace

long long OdbcKeyTable::insertPostgresRows(const std::vector<QString>& values) {
    // One statement for the whole batch, prepared once for all of them: the
    // driver would send an array of parameters as one statement a row. The
    // values go joined by a character none of them holds, which the server
    // splits faster than it reads an array literal; the literal, every
    // element quoted, takes any value.
    const QChar separator = unusedSeparator(values);
    if (separator.isNull()) {
        if (!pgInsertArray_)
            pgInsertArray_.emplace(session_->prepare(QStringLiteral("INSERT INTO %1 (%2) SELECT unnest(CAST(? AS text[]))")
                                                         .arg(statements_.table, statements_.field)));
        session_->execute(*pgInsertArray_, {postgresTextArray(values)}, OdbcSession::Warnings::Fail);
        return pgInsertArray_->rowsAffected();
    }
    if (!pgInsertSplit_) {
        // string_to_table (from version 14 on) yields the rows without
        // building the array that unnest would take them from.
        OdbcStatement version = session_->run(QStringLiteral("SELECT current_setting('server_version_num')"), {});
        const bool splitsToRows = version.fetch() && version.text(1).toInt() >= 140000;
        const QString sql = splitsToRows ? QStringLiteral("INSERT INTO %1 (%2) SELECT string_to_table(?, ?)")
                                         : QStringLiteral("INSERT INTO %1 (%2) SELECT unnest(string_to_array(?, ?))");
        pgInsertSplit_.emplace(session_->prepare(sql.arg(statements_.table, statements_.field)));
    }
    // One buffer for every batch: a fresh one each time would be fresh
    // memory, whose first touch costs more than the copying does.
    QString& joined = pgBatch_;
    joined.resize(0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) joined += separator;
        joined += values[i];
    }
    session_->execute(*pgInsertSplit_, {joined, QString(separator)}, OdbcSession::Warnings::Fail);
    return pgInsertSplit_->rowsAffected();
}

std::size_t OdbcKeyTable::rowsPerInsert() const {
    switch (dialect_) {
        // MariaDB's client library copies its packet once per marker: the
        // cost of a statement grows with the square of its markers.
        case SqlDialect::MySql: return 100;
        // One text of about 250 kB: long enough that the statement's own cost
        // counts little, short enough that the server's and the driver's
        // buffers for it are reused rather than mapped afresh each time.
        case SqlDialect::PostgreSql: return 1000;
        default: return 1000;
    }
}

void OdbcKeyTable::insertRows(const std::vector<QString>& values) {
    if (values.empty()) return;
    const auto n = static_cast<long long>(values.size());
    long long stored = 0;
    switch (dialect_) {
        case SqlDialect::PostgreSql:
            stored = insertPostgresRows(values);
            break;
        case SqlDialect::MySql: {
            QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(statements_.table, statements_.field);
            sql.reserve(sql.size() + 4 * values.size());
            for (std::size_t i = 0; i < values.size(); ++i) sql += i ? QStringLiteral(",(?)") : QStringLiteral("(?)");
            stored = session_->run(sql, QStringList(values.begin(), values.end()), OdbcSession::Warnings::Fail)
                         .rowsAffected();
            break;
        }
        default:
            stored = session_->runArray(statements_.insert, values);
            break;
    }
    if (stored != n && stored != -1)
        throw Error(QStringLiteral("The database stored %1 of %2 rows.").arg(stored).arg(n).toStdString());
}

int OdbcKeyTable::fieldWidth() {
    const QChar quote = session_->identifierQuoteChar();
    const QString column = singleIdentifier(field_, quote, QStringLiteral("field name"));
    OdbcStatement columns = session_->columns(checked_.catalog, checked_.schemaPattern, checked_.name, QString());
    int width = 0;
    while (columns.fetch()) {
        // Columns 3 to 7 of SQLColumns, read in order: TABLE_NAME,
        // COLUMN_NAME, DATA_TYPE, TYPE_NAME, COLUMN_SIZE.
        const QString tableOfColumn = columns.text(3);
        const QString name = columns.text(4);
        const int type = columns.text(5).toInt();
        columns.text(6);
        // Only a character column's size is its width in characters (a long
        // text type reports a driver's buffer size instead).
        const bool character = type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_WCHAR || type == SQL_WVARCHAR;
        const int size = character ? columns.text(7).toInt() : 0;
        if (tableOfColumn.compare(checked_.name, Qt::CaseInsensitive) != 0) continue;
        if (name == column) return size;
        if (name.compare(column, Qt::CaseInsensitive) == 0) width = size;
    }
    return width;
}

bool OdbcKeyTable::transactional() {
    if (dialect_ != SqlDialect::MySql) return true;
    QString sql = QStringLiteral(
        "SELECT e.TRANSACTIONS FROM information_schema.TABLES t JOIN information_schema.ENGINES e "
        "ON e.ENGINE = t.ENGINE WHERE t.TABLE_NAME = ? AND t.TABLE_SCHEMA = ");
    QStringList values{checked_.name};
    if (checked_.catalog.isNull()) {
        sql += QStringLiteral("DATABASE()");
    } else {
        sql += u'?';
        values << checked_.catalog;
    }
    OdbcStatement rows = session_->run(sql, values);
    return !rows.fetch() || rows.text(1).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

long long OdbcKeyTable::rowCount() {
    OdbcStatement rows = session_->run(statements_.count, {});
    return rows.fetch() ? rows.text(1).toLongLong() : 0;
}

void OdbcKeyTable::commit() { session_->commit(); }

void OdbcKeyTable::rollback() noexcept { session_->rollback(); }

bool OdbcKeyTable::fieldFoldsCase() {
    if (dialect_ != SqlDialect::MySql) return false;
    // The catalog functions do not report a collation; the server's own
    // information schema does. Case-insensitive collations end in "_ci".
    const QChar quote = session_->identifierQuoteChar();
    const QStringList parts = qualifiedNameParts(table_, quote, QStringLiteral("table name"));
    const QString column = singleIdentifier(field_, quote, QStringLiteral("field name"));
    QString sql = QStringLiteral("SELECT COLLATION_NAME FROM information_schema.COLUMNS WHERE TABLE_NAME = ? AND "
                                 "COLUMN_NAME = ? AND TABLE_SCHEMA = ");
    QStringList values{parts.back(), column};
    if (parts.size() > 1) {
        sql += u'?';
        values << parts.at(parts.size() - 2);
    } else {
        sql += QStringLiteral("DATABASE()");
    }
    OdbcStatement rows = session_->run(sql, values);
    if (!rows.fetch()) return false;
    return rows.text(1).endsWith(QLatin1String("_ci"), Qt::CaseInsensitive);
}

}  // namespace tolvane::platform
