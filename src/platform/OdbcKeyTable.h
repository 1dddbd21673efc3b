#pragma once
// A user-named key table reached over ODBC: one text field searched, set and
// deleted by value. Values are always bound parameters; the table and field
// names are quoted identifiers (platform/OdbcIdentifier.h).
#include <QChar>
#include <QString>
#include <QStringList>
#include <memory>

namespace tolvane::platform {

class OdbcSession;

enum class SqlDialect { SqlServer, PostgreSql, Sqlite, MySql, Other };

// From the DBMS name that the driver reports (SQL_DBMS_NAME).
SqlDialect dialectFromDbmsName(const QString& dbmsName);

struct KeyTableStatements {
    QString find;       // `matchMarkers` '?': the value each time
    QString insert;     // one '?': the value
    QString deleteOne;  // as `find`; removes at most one row. Empty for SqlDialect::Other
    int matchMarkers = 1;
};

// Throws tolvane::Error for a name that cannot be quoted.
KeyTableStatements keyTableStatements(SqlDialect dialect, QChar quote, const QString& table, const QString& field);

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
    void insert(const QString& value);
    // Deletes one row holding `value`; false when none does. Throws for a
    // database system whose form of deleting one row is not known.
    bool deleteOne(const QString& value);

private:
    QStringList matchValues(const QString& value) const;  // one per marker of find and deleteOne

    std::unique_ptr<OdbcSession> session_;
    QString dbmsName_;
    SqlDialect dialect_;
    KeyTableStatements statements_;
};

}  // namespace tolvane::platform
