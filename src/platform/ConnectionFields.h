#pragma once
// An ODBC connection string as the connection dialog's fields, and back.
#include <QString>

namespace tolvane::platform {

// What the dialog's fields hold. Exactly one of driver and dataSource is
// normally set; `extra` is "KEY=value;KEY=value" as typed.
struct ConnectionFields {
    QString driver, dataSource, server, port, database, user, password, extra;
};

// The fields for a connection string (attributes it does not know go to `extra`
// as written), and the string for the fields. Fields that the chosen driver
// does not take (disabled in the dialog) are left out of the string.
ConnectionFields connectionFieldsFrom(const QString& connectionString);
QString connectionStringFrom(const ConnectionFields& fields);

// Which of the dialog's fields a choice of driver or data source takes.
enum class ConnectionFieldSet {
    Any,         // nothing chosen: every field, as the user types them
    Server,      // a server's driver: server, port, database, user, password
    File,        // a file database's driver (SQLite): the database file only
    DataSource,  // a data source: it names server and port itself
};
ConnectionFieldSet fieldSetFor(const ConnectionFields& choice);

}  // namespace tolvane::platform
