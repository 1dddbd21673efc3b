#pragma once
// The real databases behind the SQL Server window's tests, reached through
// real ODBC drivers: SQLite files through the SQLite 3 driver, and the
// PostgreSQL and MariaDB servers that the group's set-up test starts on
// loopback (both with the same test user and password).
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <filesystem>

namespace tolvane::test {

inline const QString kPgPassword = QStringLiteral("tolvane-test-pw");

QString sqliteConnection(const std::filesystem::path& file);
QString pgConnection(const QString& password = kPgPassword);
QString mariaDbConnection(const QString& password = kPgPassword);
// A PostgreSQL connection string to a loopback port where nothing listens.
QString unreachableConnection();

// A connection of the test's own, beside the code under test, for setting up
// tables and reading back what was stored.
class DirectDb {
public:
    explicit DirectDb(const QString& connectionString);
    ~DirectDb();
    DirectDb(const DirectDb&) = delete;
    DirectDb& operator=(const DirectDb&) = delete;
    void exec(const QString& sql);
    // The first column of every row of `sql`, as text.
    QStringList column(const QString& sql);
    // Runs `sql`; false when the database refuses it (no test failure).
    bool tryExec(const QString& sql);

private:
    QString name_;
};

}  // namespace tolvane::test
