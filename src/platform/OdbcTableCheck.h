#pragma once
// Before a key table is used: the table and its field are looked up through
// the driver's catalog functions (SQLTables, SQLColumns). Without this, some
// systems read a quoted name that names no column as a string literal
// (SQLite), so a misspelt field would match or change unrelated rows.
#include <QChar>
#include <QString>

namespace tolvane::platform {

class OdbcSession;

// Throws tolvane::Error naming the typed table or field when the catalog does
// not list it. `quote` is the driver's identifier quote character; the names
// are taken apart as platform/OdbcIdentifier.h says.
void checkTableAndField(OdbcSession& session, QChar quote, const QString& table, const QString& field);

}  // namespace tolvane::platform
