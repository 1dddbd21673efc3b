#pragma once
// A user-named key table reached over ODBC: one text field searched, set and
// deleted by value. Values are always bound parameters; the table and field
// names are quoted identifiers (platform/OdbcIdentifier.h).
#include <QChar>
#include <QString>
#include <QStringList>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

#include "platform/OdbcSession.h"
#include "platform/OdbcTableCheck.h"

namespace tolvane::platform {

enum class SqlDialect { SqlServer, PostgreSql, Sqlite, MySql, Other };

// From the DBMS name that the driver reports (SQL_DBMS_NAME).
SqlDialect dialectFromDbmsName(const QString& dbmsName);

struct KeyTableStatements {
    QString find;       // `matchMarkers` '?': the value each time
    QString insert;     // one '?': the value
    QString values;     // every value of the field
    QString count;      // the table's rows
    QString table;      // the table, quoted
    QString field;      // the field, quoted
    QString deleteOne;  // as `find`; removes at most one row. Empty for SqlDialect::Other
    int matchMarkers = 1;
};

// Throws tolvane::Error for a name that cannot be quoted. `rowIdName` is
// what names SQLite's row id in this table (sqliteRowIdName).
KeyTableStatements keyTableStatements(SqlDialect dialect, QChar quote, const QString& table, const QString& field,
                                      const QString& rowIdName = QStringLiteral("rowid"));

// SQLite's row id goes by three names, each of which a column of that name
// hides: the first that no column of `columns` takes (case-insensitive), or
// a null string when every one is taken.
QString sqliteRowIdName(const QStringList& columns);

// MySQL and MariaDB store a value too long for the column, cut short, with a
// warning unless the session is strict: this makes it strict for every table.
inline const QString kMySqlStrictSession =
    QStringLiteral("SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'STRICT_ALL_TABLES')");

// One open table for one operation; the connection closes with the object.
class OdbcKeyTable {
public:
    // Opens the connection and checks that the table and its field exist
    // (throws tolvane::Error with the driver's message, or naming what is missing).
    OdbcKeyTable(const QString& connectionString, const QString& table, const QString& field);
    ~OdbcKeyTable();

    // Throws, before anything is read, when deleteOne() would be refused.
    void checkCanDeleteOne() const;
    bool contains(const QString& value);
    // Stores `value` in a transaction of its own and keeps it only when the
    // server took it unchanged: a warning, a row count other than one, or a
    // row that the search does not find afterwards rolls it back and throws.
    void insert(const QString& value);
    // Deletes one row holding `value`; false when none does. Throws for a
    // database system whose form of deleting one row is not known.
    bool deleteOne(const QString& value);

    // The bulk upload's side: every value the field holds (NULLs left out);
    // rows inserted in a transaction that commit() keeps and rollback()
    // drops; insertRows() throws unless every row was stored as given.
    QSet<QString> storedValues();
    void beginTransaction();
    // Each driver's fastest form: an array of bound parameters; for MySQL
    // and MariaDB (whose driver sends an array row by row) one multi-row
    // INSERT of bound markers; for PostgreSQL (likewise) one prepared
    // statement, its values joined into one bound text that the server splits.
    void insertRows(const std::vector<QString>& values);
    // How many rows one insertRows() call should take on this system.
    std::size_t rowsPerInsert() const;
    // The field's width in characters as the catalog reports it; 0 when
    // it reports none.
    int fieldWidth();
    // False when the table cannot roll back (MySQL's MyISAM): a failed
    // statement may leave the rows before its failure.
    bool transactional();
    // The table's rows, counted.
    long long rowCount();
    void commit();
    void rollback() noexcept;
    // True when the field's collation is known to fold case (or accents),
    // so that values differing only so count as equal there.
    bool fieldFoldsCase();
    QString dbmsName() const { return dbmsName_; }

private:
    QStringList matchValues(const QString& value) const;  // one per marker of find and deleteOne
    long long insertPostgresRows(const std::vector<QString>& values);

    std::unique_ptr<OdbcSession> session_;
    QString table_, field_;
    QString dbmsName_;
    SqlDialect dialect_;
    KeyTableStatements statements_;
    CheckedTable checked_;
    // PostgreSQL's bulk inserts, prepared at their first use; they go before the session.
    std::optional<OdbcStatement> pgInsertSplit_, pgInsertArray_;
    QString pgBatch_;  // the joined values of the batch that goes in
};

}  // namespace tolvane::platform
