// The window, offscreen, against SQLite files through the SQLite ODBC driver.
#include <gtest/gtest.h>

#include <QFontInfo>

#include "TestDatabases.h"
#include "digest/sha2.h"
#include "sqlserver/gui/MSSQLContent.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

using namespace tolvane::test;

namespace {

// Texts of the key prompt and the titles of the add and delete dialogs, compared exactly.
const QString kPrompt = QStringLiteral("Please input serial key (without delimiters, case sensitive):");
const QString kAdd = QStringLiteral("Add serial key");
const QString kDelete = QStringLiteral("Delete serial key");

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Note has a default, so reading it back shows whether the window's inserts set only the
        // key column.
        DirectDb(conn).exec(QStringLiteral("CREATE TABLE Serials (SerialKey varchar(128), Note varchar(10) DEFAULT 'n')"));
    }
    // Gives the window its connection string through the prompt.
    void connect(TFMSSQLContent& w, const QString& s) {
        ScriptedUi ui;
        ui.expectConnectionPrompt(s);
        // The scripted prompt answers with s, which becomes the window's connection string.
        w.GConClick();
    }
    // rowid order is insertion order, so the list shows the rows as they were added.
    QStringList stored() { return DirectDb(conn).column(QStringLiteral("SELECT SerialKey FROM Serials ORDER BY rowid")); }

    TempDir dir;
    // dir is declared before conn, so the temporary folder exists when the path is formed.
    QString conn = sqliteConnection(dir / "keys.db");
};

}  // namespace

TEST(MSSQLContentWindow, ControlsTextsDefaultsAndSize) {
    TFMSSQLContent w;
    EXPECT_EQ(w.size(), QSize(336, 289));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(w.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(w.font().pointSize(), 8);
    EXPECT_EQ(w.HeaderTitle->text(), QStringLiteral("MS SQL Server "));
    EXPECT_TRUE(w.HeaderTitle->font().bold());
    EXPECT_EQ(w.HeaderTitle->font().family(), QStringLiteral("Segoe UI"));
    EXPECT_FALSE(w.HeaderSubtitle->text().isEmpty());
    EXPECT_FALSE(w.HeaderIcon->pixmap().isNull());
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Connection string"));
    EXPECT_TRUE(w.EConnectionString->isReadOnly());
    EXPECT_TRUE(w.EConnectionString->text().isEmpty());
    EXPECT_EQ(w.GCon->text(), QStringLiteral("..."));
    EXPECT_EQ(w.AdvGroupBox1->title(), QStringLiteral("Database table information"));
    for (QWidget* inGroup : {static_cast<QWidget*>(w.Label5), static_cast<QWidget*>(w.ETableName),
                             static_cast<QWidget*>(w.Label6), static_cast<QWidget*>(w.EFieldName),
                             static_cast<QWidget*>(w.CAreHashed)})
        EXPECT_EQ(inGroup->parentWidget(), w.AdvGroupBox1);
    EXPECT_EQ(w.Label5->text(), QStringLiteral("Table name"));
    EXPECT_EQ(w.ETableName->text(), QStringLiteral("Serials"));
    EXPECT_EQ(w.Label6->text(), QStringLiteral("Field name"));
    EXPECT_EQ(w.EFieldName->text(), QStringLiteral("SerialKey"));
    EXPECT_EQ(w.CAreHashed->text(), QStringLiteral("SHA-512 hash encryption"));
    EXPECT_TRUE(w.CAreHashed->isChecked());
    EXPECT_EQ(w.Label2->text(), QStringLiteral("ID string (case sensitive)"));
    EXPECT_TRUE(w.Image2->toolTip().contains(QStringLiteral("unique name")));
    EXPECT_EQ(w.EPersonalKey->text(), QStringLiteral("FullVersion"));
    EXPECT_EQ(w.GAdd->text(), QStringLiteral("Add key..."));
    EXPECT_EQ(w.GDelete->text(), QStringLiteral("Delete key..."));

    // The expected tab order; the walk below steps along the focus chain past widgets without tab
    // focus, such as labels, and stops at the first tab stop or the expected widget, so a wrong
    // order shows as the wrong widget.
    const std::vector<QWidget*> order{w.EConnectionString, w.GCon,         w.CAreHashed, w.ETableName,
                                      w.EFieldName,        w.EPersonalKey, w.GAdd,       w.GDelete};
    QWidget* at = order.front();
    for (std::size_t i = 1; i < order.size(); ++i) {
        do at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus) && at != order[i]);
        EXPECT_EQ(at, order[i]) << "tab stop " << i;
    }
}

TEST(MSSQLContentWindow, ShowsThePasswordMaskedButKeepsTheWholeString) {
    TFMSSQLContent w;
    ScriptedUi ui;
    // The braced password holds a semicolon, yet the whole brace group is masked as eight stars
    // and the rest is shown as given.
    const QString full = QStringLiteral("DRIVER={X};UID=sa;PWD={se;cret}");
    ui.expectConnectionPrompt(full);
    w.GConClick();
    EXPECT_EQ(w.EConnectionString->text(), QStringLiteral("DRIVER={X};UID=sa;PWD=********"));
    // Cancel (the prompt gives back what it was given) and an empty answer keep it.
    ui.expectConnectionPrompt(full).expectConnectionPrompt(QString());
    w.GConClick();
    w.GConClick();
    ASSERT_EQ(ui.calls().size(), 3u);
    // Each later prompt is opened with the full unmasked string, not the masked text on display.
    EXPECT_EQ(ui.calls()[1].initial, full);
    EXPECT_EQ(ui.calls()[2].initial, full);
    EXPECT_EQ(w.EConnectionString->text(), QStringLiteral("DRIVER={X};UID=sa;PWD=********"));
}

TEST(MSSQLContentWindow, RefusesWithoutConnectionAndDoesNothingForAnEmptyKey) {
    TFMSSQLContent w;
    {
        ScriptedUi ui;
        // Without a connection string both buttons stop with this error before asking for a key.
        ui.expectMessage(QStringLiteral("Connection string missing!"), QStringLiteral("Error"), MsgIcon::Error);
        w.GAddClick();
        ui.expectMessage(QStringLiteral("Connection string missing!"), QStringLiteral("Error"), MsgIcon::Error);
        w.GDeleteClick();
    }
    {
        ScriptedUi ui;
        // Unreachable on purpose: an empty key must stop before connecting.
        ui.expectConnectionPrompt(unreachableConnection());
        w.GConClick();
        // Two empty answers to the key prompt; three calls in all shows that neither led to a
        // message or a connection attempt.
        ui.expectInput(QString(), false).expectInput(QString(), true);
        w.GAddClick();
        w.GDeleteClick();
        ASSERT_EQ(ui.calls().size(), 3u);
        EXPECT_EQ(ui.calls()[1].title, kAdd);
        EXPECT_EQ(ui.calls()[1].prompt, kPrompt);
        EXPECT_TRUE(ui.calls()[1].initial.isEmpty());
        EXPECT_EQ(ui.calls()[2].title, kDelete);
    }
}

TEST_F(WindowTest, AddsFindsAndDeletesHashedAndPlainKeys) {
    TFMSSQLContent w;
    connect(w, conn);
    ScriptedUi ui;
    ui.expectInput(QStringLiteral("AB-12")).expectMessage(QStringLiteral("Serial key successfully added!"), kAdd, MsgIcon::Information);
    w.GAddClick();
    ui.expectInput(QStringLiteral("AB-12")).expectMessage(QStringLiteral("Serial key already exists!"), kAdd, MsgIcon::Information);
    w.GAddClick();
    w.CAreHashed->setChecked(false);
    ui.expectInput(QStringLiteral("AB-12")).expectMessage(QStringLiteral("Serial key successfully added!"), kAdd, MsgIcon::Information);
    w.GAddClick();
    // Hashed mode stores the SHA-512 of the key followed by the ID string, plain mode stores that
    // text itself; the second add was refused only because the hashed value was already there,
    // while the plain value was still new.
    EXPECT_EQ(stored(), (QStringList{QString::fromStdString(SHA512String(u"AB-12FullVersion")), QStringLiteral("AB-12FullVersion")}));
    // Both rows keep the Note default, so the inserts set only the key column.
    EXPECT_EQ(DirectDb(conn).column(QStringLiteral("SELECT Note FROM Serials")), (QStringList{"n", "n"}));

    // Plain mode is still on: the hashed row stays, the plain one goes.
    ui.expectInput(QStringLiteral("AB-12")).expectMessage(QStringLiteral("Serial key successfully deleted!"), kDelete, MsgIcon::Information);
    w.GDeleteClick();
    // A failed delete uses the error icon, whereas the other outcomes are shown as information.
    ui.expectInput(QStringLiteral("AB-12")).expectMessage(QStringLiteral("Serial key not found!"), kDelete, MsgIcon::Error);
    w.GDeleteClick();
    EXPECT_EQ(stored(), QStringList{QString::fromStdString(SHA512String(u"AB-12FullVersion"))});
}

TEST_F(WindowTest, TrailingBlankInTheIdStringMakesAnotherValue) {
    TFMSSQLContent w;
    connect(w, conn);
    ScriptedUi ui;
    for (bool hashed : {true, false}) {
        w.CAreHashed->setChecked(hashed);
        // The trailing blank is kept, not trimmed, so each mode stores two values and the table
        // ends with four rows.
        for (const char* id : {"FullVersion", "FullVersion "}) {
            w.EPersonalKey->setText(QString::fromUtf8(id));
            ui.expectInput(QStringLiteral("K1")).expectMessage(QStringLiteral("Serial key successfully added!"), kAdd, MsgIcon::Information);
            w.GAddClick();
        }
    }
    EXPECT_EQ(stored().size(), 4);
    EXPECT_TRUE(stored().contains(QStringLiteral("K1FullVersion ")));
}

TEST_F(WindowTest, DeletesOneOfSeveralEqualRows) {
    DirectDb db(conn);
    // Three equal rows inserted directly; one delete removes only one of them.
    for (int i = 0; i < 3; ++i) db.exec(QStringLiteral("INSERT INTO Serials (SerialKey) VALUES ('K2FullVersion')"));
    TFMSSQLContent w;
    connect(w, conn);
    w.CAreHashed->setChecked(false);
    ScriptedUi ui;
    ui.expectInput(QStringLiteral("K2")).expectMessage(QStringLiteral("Serial key successfully deleted!"), kDelete, MsgIcon::Information);
    w.GDeleteClick();
    EXPECT_EQ(stored(), (QStringList{"K2FullVersion", "K2FullVersion"}));
}

TEST_F(WindowTest, DataAccessErrorsShowTheDriversMessage) {
    TFMSSQLContent w;
    connect(w, conn);
    // A table that does not exist makes the driver's error surface; its text has to name the
    // table, and the field keeps what was typed.
    w.ETableName->setText(QStringLiteral("NoSuchTable"));
    ScriptedUi ui;
    ui.expectInput(QStringLiteral("K3")).expectAnyMessage();
    w.GAddClick();
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[1].message.title, QStringLiteral("Error"));
    EXPECT_EQ(ui.calls()[1].message.icon, MsgIcon::Error);
    EXPECT_TRUE(ui.calls()[1].message.text.contains(QStringLiteral("NoSuchTable"))) << ui.calls()[1].message.text.toStdString();
    EXPECT_EQ(w.ETableName->text(), QStringLiteral("NoSuchTable"));
}
