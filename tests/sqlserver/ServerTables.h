#pragma once
// The fixtures of the server tests: a key table of each test's own on the
// PostgreSQL or the MariaDB server, dropped again afterwards.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "TestDatabases.h"
#include "keylist/SqlScript.h"
#include "sqlserver/KeyTableOperation.h"

namespace tolvane::test {

using sqlserver::KeyTableSettings;

class PostgresTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A table of this test's own, so that tests can run side by side.
        table = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
        db.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table));
        db.exec(QStringLiteral("CREATE TABLE \"%1\" (id serial PRIMARY KEY, \"SerialKey\" varchar(128))").arg(table));
        settings.connectionString = pgConnection();
        settings.table = table;
    }
    void TearDown() override { db.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table)); }
    QStringList stored() { return db.column(QStringLiteral("SELECT \"SerialKey\" FROM \"%1\" ORDER BY id").arg(table)); }

    DirectDb db{pgConnection()};
    QString table;
    KeyTableSettings settings;
};

// A name in MySQL's backtick quotes, as the test's own statements need it.
inline QString bq(QString name) { return u'`' + name.replace(u'`', QStringLiteral("``")) + u'`'; }

class MariaDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A table of this test's own, so that tests can run side by side.
        table = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
        makeScriptTable(table, QStringLiteral("SerialKey"));
        settings.connectionString = mariaDbConnection();
        settings.table = table;
    }
    void TearDown() override { db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(bq(table))); }

    // The table as the export's MySQL script creates it.
    void makeScriptTable(const QString& name, const QString& field) {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(bq(name)));
        tolvane::keylist::SqlScriptOptions options;
        options.dialect = tolvane::keylist::SqlDialect::MySql;
        options.tableName = name;
        options.tableField = field;
        db.exec(tolvane::keylist::sqlTableLines(options).join(u'\n'));
    }
    QStringList stored() { return db.column(QStringLiteral("SELECT SerialKey FROM %1 ORDER BY ID").arg(bq(table))); }
    // What the server holds, byte for byte: a stray NUL or blank shows here.
    QStringList storedHex() { return db.column(QStringLiteral("SELECT HEX(SerialKey) FROM %1 ORDER BY ID").arg(bq(table))); }

    DirectDb db{mariaDbConnection()};
    QString table;
    KeyTableSettings settings;
};

}  // namespace tolvane::test
