// The connection prompt dialog, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>

#include "TestDatabases.h"
#include "platform/gui/ConnectionPrompt.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

using namespace tolvane::test;
using tolvane::platform::ConnectionDialog;
using tolvane::platform::runConnectionPrompt;

namespace {

// Runs `act` on the prompt once it is showing.
void whenShown(std::function<void(ConnectionDialog&)> act) {
    // singleShot(0) only queues the lambda; it runs once the modal dialog's own event loop spins,
    // so the active modal widget is then the prompt; a failed ASSERT_NE leaves only the lambda.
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
    // reject discards the edit of the database field and returns the initial string unchanged.
    EXPECT_EQ(runConnectionPrompt(initial), initial);
}

TEST(ConnectionPrompt, OpensPrefilledAndReturnsTheEditedString) {
    // The braces let the password carry a semicolon; Encrypt=no matches no field and goes to the
    // extra field, and it is written back at the end.
    const QString initial = QStringLiteral("DRIVER={No Such Driver};SERVER=h;PORT=1433;DATABASE=d;UID=u;PWD={a;b};Encrypt=no");
    whenShown([](ConnectionDialog& d) {
        // A driver that is not registered is still shown, taken from the string.
        EXPECT_EQ(d.source->currentText(), QStringLiteral("Driver: No Such Driver"));
        EXPECT_EQ(d.server->text(), QStringLiteral("h"));
        EXPECT_EQ(d.port->text(), QStringLiteral("1433"));
        EXPECT_EQ(d.database->text(), QStringLiteral("d"));
        EXPECT_EQ(d.user->text(), QStringLiteral("u"));
        EXPECT_EQ(d.password->text(), QStringLiteral("a;b"));
        EXPECT_EQ(d.password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.extra->text(), QStringLiteral("Encrypt=no"));
        // The closing brace inside the new password is doubled in the built string: PWD={n}}ew}.
        d.password->setText(QStringLiteral("n}ew"));
        d.accept();
    });
    EXPECT_EQ(runConnectionPrompt(initial),
              QStringLiteral("DRIVER={No Such Driver};SERVER=h;PORT=1433;DATABASE=d;UID=u;PWD={n}}ew};Encrypt=no"));
}

TEST(ConnectionPrompt, ListsTheRegisteredDriversAndDataSources) {
    // The test starts itself again in a child process whose environment points ODBCSYSINI and
    // ODBCINI at a temporary folder; TOLVANE_PRIVATE_ODBC marks the child so it does not start
    // another one, and the child's exit status of 0 means its checks passed.
    if (!qEnvironmentVariableIsSet("TOLVANE_PRIVATE_ODBC")) {
        // The driver manager keeps what it read for the rest of the process, so
        // the private set-up is read by a fresh run of this one test.
        TempDir dir;
        // Other Driver names a library that does not exist and must still be listed, so the list
        // comes from the registration files alone.
        writeFile(dir / "odbcinst.ini", "[SQLite3]\nDriver=" TOLVANE_SQLITE_ODBC_DRIVER "\n[Other Driver]\nDriver=/nowhere.so\n"
                                        "[MariaDB Unicode]\nDriver=" TOLVANE_MARIADB_ODBC_DRIVER "\n");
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
    EXPECT_TRUE(items.contains(QStringLiteral("Driver: MariaDB Unicode"))) << items.join(u'|').toStdString();
    // startsWith, since text may follow the data source's name.
    EXPECT_TRUE(d.source->currentText().startsWith(QStringLiteral("Data source: KeysDsn"))) << d.source->currentText().toStdString();
    // With a data source chosen, the string comes back exactly as it was given.
    EXPECT_EQ(d.connectionString(), QStringLiteral("DSN=KeysDsn"));
}

TEST(ConnectionPrompt, TestConnectionSaysHowItWent) {
    TempDir dir;
    // Creating a table makes the file exist, so the good connection can succeed.
    DirectDb(sqliteConnection(dir / "t.db")).exec(QStringLiteral("CREATE TABLE t (x int)"));
    ConnectionDialog good(sqliteConnection(dir / "t.db"));
    ConnectionDialog bad(unreachableConnection());
    ScriptedUi ui;
    ui.expectMessage(QStringLiteral("Test connection succeeded."), QStringLiteral("Test connection"), MsgIcon::Information);
    good.test->click();
    ui.expectAnyMessage();
    bad.test->click();
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[1].message.icon, MsgIcon::Error);
    // The error shown for the unreachable connection must not contain its password.
    EXPECT_FALSE(ui.calls()[1].message.text.contains(kPgPassword)) << ui.calls()[1].message.text.toStdString();
}

TEST(ConnectionPrompt, ShowsTheFieldsEachDriverTakes) {
    // Starts from a server driver's values; each case switches the source and checks which fields
    // it enables and what string it builds.
    ConnectionDialog d(QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=h;PORT=5432;DATABASE=keys;UID=u;PWD=p"));
    struct Case {
        const char* driver;
        bool serverFields;
        const char* databaseLabel;
        const char* built;
    };
    // SQLite3 drops the server, port and user fields from the string, while the other two keep the
    // values carried over from the start, port 5432 included.
    const Case cases[] = {
        {"MariaDB Unicode", true, "Database", "DRIVER={MariaDB Unicode};SERVER=h;PORT=5432;DATABASE=keys;UID=u;PWD=p"},
        {"SQLite3", false, "Database file", "DRIVER={SQLite3};DATABASE=keys"},
        {"FreeTDS", true, "Database", "DRIVER={FreeTDS};SERVER=h;PORT=5432;DATABASE=keys;UID=u;PWD=p"},
    };
    for (const auto& c : cases) {
        // Items carry "D:" and the driver name as data; a driver not registered on this machine is
        // added by hand so the case does not depend on what is installed.
        const QString wanted = QStringLiteral("D:") + QString::fromUtf8(c.driver);
        int index = d.source->findData(wanted);
        if (index < 0) {
            d.source->addItem(QString::fromUtf8(c.driver), wanted);
            index = d.source->count() - 1;
        }
        d.source->setCurrentIndex(index);
        for (QLineEdit* e : {d.server, d.port, d.user, d.password}) EXPECT_EQ(e->isEnabled(), c.serverFields) << c.driver;
        // isVisibleTo(&d) is used because the dialog itself is never shown.
        EXPECT_EQ(d.browse->isVisibleTo(&d), !c.serverFields) << c.driver;
        EXPECT_EQ(d.databaseLabel->text().toStdString(), c.databaseLabel);
        EXPECT_EQ(d.connectionString().toStdString(), c.built) << c.driver;
    }
}

TEST(ConnectionPrompt, BrowseTakesAnExistingFileAsAFullPath) {
    TempDir dir;
    DirectDb(sqliteConnection(dir / "keys.db")).exec(QStringLiteral("CREATE TABLE t (x int)"));
    ConnectionDialog d(QStringLiteral("DRIVER={SQLite3}"));
    ScriptedUi ui;
    // The scripted file dialog answers with the full path, and the database field must take it
    // exactly as given.
    ui.expectFileDialog(QString::fromStdString((dir / "keys.db").string()));
    d.browse->click();
    EXPECT_EQ(d.database->text().toStdString(), (dir / "keys.db").string());
    ASSERT_EQ(ui.calls().size(), 1u);
}

TEST(ConnectionPrompt, TestConnectionNeverCreatesADatabaseFile) {
    TempDir dir;
    const auto missing = dir / "missing.db";
    // An absolute path and one relative to the working directory; testing either must report that
    // the file does not exist and must not create it.
    for (const QString& name : {QString::fromStdString(missing.string()), QStringLiteral("tolvane-relative-missing.db")}) {
        ConnectionDialog d(sqliteConnection(name.toStdString()));
        ScriptedUi ui;
        ui.expectAnyMessage();
        d.test->click();
        ASSERT_EQ(ui.calls().size(), 1u);
        EXPECT_EQ(ui.calls()[0].message.icon, MsgIcon::Error);
        EXPECT_TRUE(ui.calls()[0].message.text.contains(QStringLiteral("does not exist"))) << ui.calls()[0].message.text.toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists("tolvane-relative-missing.db"));
}
