// The upload window, offscreen, against SQLite files through the SQLite ODBC
// driver: the questions and messages through the scripted UI, the run on its
// own thread with the progress window of the bulk runs.
#include <gtest/gtest.h>

#include <QTimer>

#include "TestDatabases.h"
#include "digest/sha2.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "platform/gui/ProgressWindow.h"
#include "sqlserver/KeyUpload.h"
#include "sqlserver/gui/UploadSQL.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

using namespace tolvane::test;
using tolvane::platform::MsgIcon;
using tolvane::platform::MsgResult;

namespace {

class UploadWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is created through a separate direct connection to the same SQLite file before
        // any window exists, so every test starts with an empty Serials table.
        DirectDb(conn).exec(QStringLiteral("CREATE TABLE Serials (SerialKey varchar(128))"));
        std::string lines;
        // 3000 lines give the messages below their exact counts, and give the cancel test a run
        // long enough to be stopped part-way.
        for (int i = 0; i < 3000; ++i) lines += "K-" + std::to_string(i) + "\n";
        writeFile(dir / "keys.txt", lines);
        tolvane::keylist::loadKeyFile(tolvane::keylist::mainKeyGrid(), QString::fromStdString((dir / "keys.txt").string()));
    }
    // The ScriptedUi lives only inside this helper, so if the click never asks for a connection
    // string, its destructor fails the test as soon as the helper returns.
    void connect(TFUploadSQL& w) {
        ScriptedUi ui;
        ui.expectConnectionPrompt(conn + QStringLiteral(";PWD=secret"));
        w.GConClick();
    }
    // Counts through its own connection, independent of whatever connection the window holds.
    int count() { return DirectDb(conn).column(QStringLiteral("SELECT COUNT(*) FROM Serials")).value(0).toInt(); }

    TempDir dir;
    // Declared after dir because members initialise in declaration order, so dir's path already
    // exists when the connection string is built from it.
    QString conn = sqliteConnection(dir / "keys.db");
};

}  // namespace

TEST_F(UploadWindowTest, UploadsEveryRowAndSaysHowManyTheTableReceived) {
    TFUploadSQL w;
    {
        // Each scoped ScriptedUi checks in its destructor that its message was shown before the
        // next step starts.
        ScriptedUi ui;
        ui.expectMessage(QStringLiteral("Connection string missing!"), QStringLiteral("Error"), MsgIcon::Error);
        w.GUploadClick();
    }
    connect(w);
    // The password given at the prompt must be masked in the field the window shows.
    EXPECT_TRUE(w.EConnectionString->text().endsWith(QStringLiteral("PWD=********")));
    w.C1->setChecked(false);
    {
        ScriptedUi ui;
        ui.expectMessage(QStringLiteral("Upload complete: the table received 3000 rows."), tolvane::sqlserver::kUploadTitle,
                         MsgIcon::Information);
        w.GUploadClick();
    }
    EXPECT_EQ(count(), 3000);
    EXPECT_EQ(DirectDb(conn).column(QStringLiteral("SELECT SerialKey FROM Serials WHERE rowid = 1")),
              QStringList{"K0FullVersion"});
    // The progress window must be hidden again once the run has ended.
    EXPECT_FALSE(w.Progress->isVisible());
    // Again, skipping what is there: nothing new.
    w.CSkipExisting->setChecked(true);
    {
        ScriptedUi ui;
        ui.expectMessage(QStringLiteral("Upload complete: the table received 0 rows. 3000 rows were left out: their "
                                        "value was there already."),
                         tolvane::sqlserver::kUploadTitle, MsgIcon::Information);
        // With CSkipExisting checked, all 3000 values already in the table are counted as left
        // out, and none are inserted.
        w.GUploadClick();
    }
    EXPECT_EQ(count(), 3000);
}

TEST_F(UploadWindowTest, TheProgressWindowsXAsksAndYesStopsKeepingWhatIsStored) {
    TFUploadSQL w;
    connect(w);
    // As a click on "x" does, once the run shows its progress.
    QTimer click;
    // A QTimer only fires while an event loop runs in this thread, so this can click only while
    // GUploadClick is still inside the run.
    QObject::connect(&click, &QTimer::timeout, [&] {
        if (w.Progress->isVisible()) w.Progress->Button1->click();
    });
    click.start(1);
    ScriptedUi ui;
    ui.expectMessage(tolvane::sqlserver::kUploadCancelQuestion, tolvane::sqlserver::kUploadCancelTitle, MsgIcon::Warning,
                     MsgResult::Yes);
    // The closing summary's row count depends on when the stop landed, so any message is accepted.
    ui.expectAnyMessage();
    w.GUploadClick();
    const int stored = count();
    // Rows stored before the stop remain, so the count lies strictly between none and all.
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, 3000);
}

TEST_F(UploadWindowTest, AMissingTableIsShownAndNothingIsStored) {
    TFUploadSQL w;
    connect(w);
    w.ETableName->setText(QStringLiteral("NoSuchTable"));
    ScriptedUi ui;
    ui.expectMessage(QStringLiteral("The table \"NoSuchTable\" does not exist."), QStringLiteral("Error"), MsgIcon::Error);
    w.GUploadClick();
    EXPECT_EQ(count(), 0);
    // After the error the upload button is enabled again.
    EXPECT_TRUE(w.GUpload->isEnabled());
}
