// The connection prompt dialog, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>

#include "TestDatabases.h"
#include "platform/ConnectionPrompt.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

using namespace tolvane::test;
using tolvane::platform::ConnectionDialog;
using tolvane::platform::runConnectionPrompt;

namespace {

// Runs `act` on the prompt once it is showing.
void whenShown(std::function<void(ConnectionDialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* d = dynamic_cast<ConnectionDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        act(*d);
    });
}

}  // namespace

TEST(ConnectionPrompt, CancelGivesBackTheStringItWasGiven) {
    const QString initial = QStringLiteral("DRIVER={SQLite3};Database=/x/y.db;PWD=p");
    whenShown([](ConnectionDialog& d) {
        d.database->setText(QStringLiteral("changed"));
        d.reject();
    });
    EXPECT_EQ(runConnectionPrompt(initial), initial);
}

TEST(ConnectionPrompt, OpensPrefilledAndReturnsTheEditedString) {
    const QString initial = QStringLiteral("DRIVER={No Such Driver};SERVER=h;PORT=1433;DATABASE=d;UID=u;PWD={a;b};Encrypt=no");
    whenShown([](ConnectionDialog& d) {
        EXPECT_EQ(d.source->currentText(), QStringLiteral("Driver: No Such Driver"));
        EXPECT_EQ(d.server->text(), QStringLiteral("h"));
        EXPECT_EQ(d.port->text(), QStringLiteral("1433"));
        EXPECT_EQ(d.database->text(), QStringLiteral("d"));
        EXPECT_EQ(d.user->text(), QStringLiteral("u"));
        EXPECT_EQ(d.password->text(), QStringLiteral("a;b"));
        EXPECT_EQ(d.password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.extra->text(), QStringLiteral("Encrypt=no"));
        d.password->setText(QStringLiteral("n}ew"));
        d.accept();
    });
    EXPECT_EQ(runConnectionPrompt(initial),
              QStringLiteral("DRIVER={No Such Driver};SERVER=h;PORT=1433;DATABASE=d;UID=u;PWD={n}}ew};Encrypt=no"));
}

TEST(ConnectionPrompt, ListsTheRegisteredDriversAndDataSources) {
    if (!qEnvironmentVariableIsSet("TOLVANE_PRIVATE_ODBC")) {
        // The driver manager keeps what it read for the rest of the process, so
        // the private set-up is read by a fresh run of this one test.
        TempDir dir;
        writeFile(dir / "odbcinst.ini", "[SQLite3]\nDriver=" TOLVANE_SQLITE_ODBC_DRIVER "\n[Other Driver]\nDriver=/nowhere.so\n");
        writeFile(dir / "odbc.ini", "[KeysDsn]\nDriver=SQLite3\nDatabase=k.db\n");
        const std::string env = "TOLVANE_PRIVATE_ODBC=1 ODBCSYSINI=" + shellQuote(dir.path().string()) +
                                " ODBCINI=" + shellQuote((dir / "odbc.ini").string()) + " ";
        const RunResult r = runCommand(env + shellQuote(std::filesystem::read_symlink("/proc/self/exe").string()) +
                                       " --gtest_filter=ConnectionPrompt.ListsTheRegisteredDriversAndDataSources");
        EXPECT_EQ(r.status, 0) << r.out;
        return;
    }
    ConnectionDialog d(QStringLiteral("DSN=KeysDsn"));
    QStringList items;
    for (int i = 0; i < d.source->count(); ++i) items << d.source->itemText(i);
    EXPECT_TRUE(items.contains(QStringLiteral("Driver: SQLite3"))) << items.join(u'|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Driver: Other Driver"))) << items.join(u'|').toStdString();
    EXPECT_TRUE(d.source->currentText().startsWith(QStringLiteral("Data source: KeysDsn"))) << d.source->currentText().toStdString();
    EXPECT_EQ(d.connectionString(), QStringLiteral("DSN=KeysDsn"));
}

TEST(ConnectionPrompt, TestConnectionSaysHowItWent) {
    TempDir dir;
    ConnectionDialog good(sqliteConnection(dir / "t.db"));
    ConnectionDialog bad(unreachableConnection());
    ScriptedUi ui;
    ui.expectMessage(QStringLiteral("Test connection succeeded."), QStringLiteral("Test connection"), MsgIcon::Information);
    good.test->click();
    ui.expectAnyMessage();
    bad.test->click();
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[1].message.icon, MsgIcon::Error);
    EXPECT_FALSE(ui.calls()[1].message.text.contains(kPgPassword)) << ui.calls()[1].message.text.toStdString();
}
