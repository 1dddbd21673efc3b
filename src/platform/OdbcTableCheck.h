#pragma once
// Before a key table is used: the table and its field are looked up through
// the driver's catalog functions (SQLTables, SQLColumns). Without this, some
// systems read a quoted name that names no column as a string literal
// (SQLite), so a misspelt field would match or change unrelated rows.
#include <QChar>
#include <QString>
#include <QStringList>

#include "platform/Error.h"

namespace tolvane::platform {

class OdbcSession;

// What is not there: a table, a field, a database file. The command line
// counts it as "not found" rather than as a failure of the database.
class MissingObjectError : public Error {
public:
    explicit MissingObjectError(const std::string& message) : Error(message) {}
};

// The table as the catalog lists it.
struct CheckedTable {
    QString catalog;        // null where the typed name has none
    QString schemaPattern;  // the schema as a catalog search pattern; null where none was typed
    QString name;           // as the catalog lists it
};

// Throws MissingObjectError naming the typed table or field when the catalog
// does not list it. `quote` is the driver's identifier quote character; the
// names are taken apart as platform/OdbcIdentifier.h says.
CheckedTable checkTableAndField(OdbcSession& session, QChar quote, const QString& table, const QString& field);

// The names of every column of a checked table, in the catalog's order.
QStringList tableColumns(OdbcSession& session, const CheckedTable& table);

}  // namespace tolvane::platform
