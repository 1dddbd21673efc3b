// The key table window on the PostgreSQL and MariaDB servers: what the
// user sees of the servers' own errors.
#include <gtest/gtest.h>

#include "ServerTables.h"
#include "TestDatabases.h"
#include "sqlserver/KeyTableOperation.h"
#include "sqlserver/gui/MSSQLContent.h"
#include "support/ScriptedUi.h"

using namespace tolvane::test;

// The column is narrowed to 20 characters, so the value the window stores for the key no longer
// fits. The server's own refusal text must reach the box, and no row may be stored.
TEST_F(PostgresTest, TooShortColumnFailsWithTheServersMessageAndStoresNothing) {
    db.exec(QStringLiteral("ALTER TABLE \"%1\" ALTER COLUMN \"SerialKey\" TYPE varchar(20)").arg(table));
    TFMSSQLContent w;
    ScriptedUi ui;
    ui.expectConnectionPrompt(pgConnection());
    w.GConClick();
    w.ETableName->setText(table);
    ui.expectInput(QStringLiteral("AB-12")).expectAnyMessage();
    w.GAddClick();
    // There are three UI calls: the connection prompt, the key input, and then the message box,
    // which is at index 2.
    ASSERT_EQ(ui.calls().size(), 3u);
    const auto& box = ui.calls()[2].message;
    EXPECT_EQ(box.title, QStringLiteral("Error"));
    EXPECT_EQ(box.icon, MsgIcon::Error);
    EXPECT_TRUE(box.text.contains(QStringLiteral("value too long"))) << box.text.toStdString();
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(PostgresTest, WrongPasswordAndUnreachableServerGiveTheErrorBoxWithoutThePassword) {
    const QString wrong = QStringLiteral("Wr0ng;Pass");
    // The same delete flow runs once with a password the server rejects and once against a port
    // that refuses the connection. Neither box may show the wrong password or the real test
    // password.
    for (const QString& conn : {pgConnection(QStringLiteral("{Wr0ng;Pass}")), unreachableConnection()}) {
        TFMSSQLContent w;
        ScriptedUi ui;
        ui.expectConnectionPrompt(conn);
        w.GConClick();
        w.ETableName->setText(table);
        ui.expectInput(QStringLiteral("K")).expectAnyMessage();
        w.GDeleteClick();
        ASSERT_EQ(ui.calls().size(), 3u);
        const auto& box = ui.calls()[2].message;
        EXPECT_EQ(box.title, QStringLiteral("Error"));
        EXPECT_EQ(box.icon, MsgIcon::Error);
        EXPECT_FALSE(box.text.isEmpty());
        EXPECT_FALSE(box.text.contains(wrong)) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(kPgPassword)) << box.text.toStdString();
    }
    // addKey is called directly here, to check that its error carries the server's own
    // authentication message.
    EXPECT_TRUE(errorOf([&] {
                    settings.connectionString = pgConnection(QStringLiteral("{Wr0ng;Pass}"));
                    addKey(settings, QStringLiteral("K"));
                }).contains(QStringLiteral("password authentication failed")));
}

TEST_F(MariaDbTest, TooShortColumnFailsWithTheServersMessageOnceAndStoresNothing) {
    // NOT NULL is kept, so that only the length of the column changes.
    db.exec(QStringLiteral("ALTER TABLE %1 MODIFY SerialKey VARCHAR(20) NOT NULL").arg(bq(table)));
    TFMSSQLContent w;
    ScriptedUi ui;
    ui.expectConnectionPrompt(mariaDbConnection());
    w.GConClick();
    w.ETableName->setText(table);
    ui.expectInput(QStringLiteral("AB-12")).expectAnyMessage();
    w.GAddClick();
    ASSERT_EQ(ui.calls().size(), 3u);
    const auto& box = ui.calls()[2].message;
    EXPECT_EQ(box.title, QStringLiteral("Error"));
    EXPECT_EQ(box.icon, MsgIcon::Error);
    EXPECT_TRUE(box.text.contains(QStringLiteral("Data too long"))) << box.text.toStdString();
    // The server's message must appear exactly once, not once for every layer that passes the
    // error on.
    EXPECT_EQ(box.text.count(QStringLiteral("Data too long")), 1) << box.text.toStdString();
    EXPECT_TRUE(stored().isEmpty());
}
