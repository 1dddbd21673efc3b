/*
 * Builds the ODBC connection strings for the test databases and implements DirectDb, a Qt SQL
 * connection that belongs to the test alone. Each DirectDb registers a QODBC connection under a
 * name made unique by a process-wide counter and opens it in its constructor. exec, column and
 * tryExec look that name up on every call. The destructor closes the connection and unregisters
 * it. Failures in exec and column are recorded as non-fatal gtest failures; nothing is thrown, so
 * a test goes on and reports every broken statement.
 */
#include "TestDatabases.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>


namespace tolvane::test {

QString sqliteConnection(const std::filesystem::path& file) {
    return QStringLiteral("DRIVER={%1};Database=%2;Timeout=5000")
        .arg(QStringLiteral(TOLVANE_SQLITE_ODBC_DRIVER), QString::fromStdString(file.string()));
}

QString pgConnection(const QString& password) {
    // The password goes in exactly as given. A caller that needs braces around it, as the tests do
    // with "{Wr0ng;Pass}", passes them as part of the value.
    return QStringLiteral("DRIVER={%1};SERVER=127.0.0.1;PORT=%2;DATABASE=tolvane;UID=tolvane;PWD=%3;CommLog=0")
        .arg(QStringLiteral(TOLVANE_PG_ODBC_DRIVER), QString::number(TOLVANE_TEST_PG_PORT), password);
}

QString mariaDbConnection(const QString& password) {
    return QStringLiteral("DRIVER={%1};SERVER=127.0.0.1;PORT=%2;DATABASE=tolvane;UID=tolvane;PWD=%3")
        .arg(QStringLiteral(TOLVANE_MARIADB_ODBC_DRIVER), QString::number(TOLVANE_TEST_MARIADB_PORT), password);
}

QString unreachableConnection() {
    // Port 1 on loopback: nothing listens there, so the connection is refused at once.
    return QStringLiteral("DRIVER={%1};SERVER=127.0.0.1;PORT=1;DATABASE=tolvane;UID=tolvane;PWD=%2;CommLog=0")
        .arg(QStringLiteral(TOLVANE_PG_ODBC_DRIVER), kPgPassword);
}

DirectDb::DirectDb(const QString& connectionString) {
    // The atomic counter gives every instance its own connection name, even when instances are
    // made on several threads. Qt's addDatabase replaces an existing connection that has the same
    // name.
    static std::atomic<int> counter{0};
    name_ = QStringLiteral("test-direct-%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
    // Every test string names its DRIVER, which QODBC passes on unchanged,
    // except that it writes "FILEDSN=" before a string holding ".dsn": an
    // empty FILEDSN, which the driver manager passes over.
    const bool looksLikeFileDsn = connectionString.contains(QLatin1String(".dsn"), Qt::CaseInsensitive);
    // Example: for a file named "keys.dsn.db", the string becomes
    // ";DRIVER={...};Database=.../keys.dsn.db;Timeout=5000".
    db.setDatabaseName(looksLikeFileDsn ? u';' + connectionString : connectionString);
    // If the open fails, the object still exists, and every later exec or column on it fails as
    // well.
    if (!db.open()) ADD_FAILURE() << "direct connection failed: " << db.lastError().text().toStdString();
}

DirectDb::~DirectDb() {
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

void DirectDb::exec(const QString& sql) {
    // The second argument is false, so the lookup does not try to reopen the connection.
    QSqlQuery q(QSqlDatabase::database(name_, false));
    if (!q.exec(sql)) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

QStringList DirectDb::column(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(name_, false));
    QStringList out;
    if (!q.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return out;
    }
    while (q.next()) out << q.value(0).toString();
    return out;
}

bool DirectDb::tryExec(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(name_, false));
    // Nothing is recorded on failure, so this suits statements that are allowed to fail.
    return q.exec(sql);
}

}  // namespace tolvane::test
