// The export window on the offscreen platform: its builds, the options
// dialog, and "Save as...".
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>

#include "ExportTestGrid.h"
#include "digest/sha2.h"
#include "keylist/KeyGrid.h"
#include "keylist/gui/SQLGenOpt.h"
#include "keylist/gui/Script.h"
#include "platform/Error.h"
#include "platform/gui/WindowFrame.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

namespace tolvane::keylist {
namespace {

using test::fillGrid;
using test::readFile;

// Each test gets a new export window and a new options dialog, stored in FSQLGenOpt, which is not
// a member of this fixture, plus a temporary folder that receives the saved files.
class ScriptWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog is made before the window, so it exists before any export command runs.
        FSQLGenOpt = new TFSQLGenOpt;
        window = new TFScript;
        // The window is shown, so the visibility checks and the offscreen painting work on a
        // mapped widget.
        window->show();
    }
    void TearDown() override {
        // The window goes before the dialog, and the pointer is then cleared, so nothing run after
        // this test reaches a freed dialog through FSQLGenOpt.
        delete window;
        delete FSQLGenOpt;
        FSQLGenOpt = nullptr;
    }

    // The main window's command: empty, show, build.
    void exportPlainText() {
        window->ClearText();
        window->Plaintext1Click(nullptr);
    }
    // The same for the SQL script, answering the options dialog: `setUp`
    // sets its controls, then OK is clicked (or the dialog closed).
    void exportSql(const std::function<void(TFSQLGenOpt&)>& setUp = {}, bool ok = true) {
        // A zero-delay single shot runs at the next event processing. Here that is the options
        // dialog's wait inside GGenerateClick, so `setUp` and the OK click or close act on the
        // open dialog.
        QTimer::singleShot(0, [=] {
            if (setUp) setUp(*FSQLGenOpt);
            if (ok)
                FSQLGenOpt->GGenerate->click();
            else
                FSQLGenOpt->close();
        });
        // The text is emptied first, so each build starts from an empty view, as with the
        // plain-text command.
        window->ClearText();
        window->GGenerateClick(nullptr);
    }
    // "Save as..." to `name` in the temporary folder; returns the file's bytes.
    std::string saveAs(const std::string& name = "out.txt") {
        const QString path = QString::fromStdString((dir / name).string());
        // ScriptedUi answers the file dialog with `path` instead of showing one. The answer lasts
        // only as long as `ui`, so it covers just this save.
        test::ScriptedUi ui;
        ui.expectFileDialog(path);
        // The menu item is passed as the sender, as a click on it would pass it.
        window->Button2Click(window->Saveas2);
        // at(0) fails the test if no file dialog was asked for. The settings the window asked with
        // are kept so tests can check the filter after the save.
        lastDialog = ui.calls().at(0).dialog;
        // The result is the bytes on disk, so trimming and CR LF are checked as they were written.
        return readFile(dir / name);
    }
    QStringList lines() const { return window->MemoSource->lines(); }

    TFScript* window = nullptr;
    test::TempDir dir;
    // Holds the settings of the last file dialog asked for by saveAs.
    platform::FileDialog lastDialog;
};

TEST_F(ScriptWindow, HasTheDesignedWindowDialogAndSaveSettings) {
    EXPECT_EQ(window->windowTitle(), u"Export serial keys"_qs);
    // The client area below the menu bar.
    EXPECT_EQ(window->size(), QSize(823, 512 + window->menuBar()->sizeHint().height()));
    EXPECT_EQ(window->SQLQuery1->title(), u"Export"_qs);
    EXPECT_EQ(window->Saveas2->text(), u"Save as..."_qs);
    EXPECT_EQ(window->ProgressPanel->width(), 80);
    EXPECT_EQ(window->ProgressPanel->value(), 0);
    EXPECT_EQ(window->MemoSource->highlighting(), CodeView::Highlighting::Sql);
    EXPECT_TRUE(QFontInfo(window->MemoSource->font()).fixedPitch());
    // Where the family asked for stands in as a face of mixed widths, another
    // one of fixed pitch is taken.
    const QFont fallback = fixedPitchFont({u"DejaVu Sans"_qs}, 13);
    EXPECT_TRUE(QFontInfo(fallback).fixedPitch());
    EXPECT_NE(QFontInfo(fallback).family(), u"DejaVu Sans"_qs);
    // Equal advances for 'i' and 'M' measure fixed pitch directly, without relying on what the
    // font reports about itself.
    EXPECT_EQ(QFontMetrics(fallback).horizontalAdvance(u'i'), QFontMetrics(fallback).horizontalAdvance(u'M'));
    EXPECT_EQ(fallback.pixelSize(), 13);
    EXPECT_EQ(window->MemoSource->font().pixelSize(), 13);

    const platform::FileDialog& d = window->Save1;
    EXPECT_EQ(d.mode, platform::FileDialog::Mode::Save);
    EXPECT_EQ(d.defaultExt, u"txt"_qs);
    EXPECT_EQ(d.fileName, u"Serials.txt"_qs);
    EXPECT_EQ(d.filter, u"TXT Files (*.txt)|*.txt|SQL Files (*.sql)|*.sql"_qs);
    EXPECT_EQ(d.filterIndex, 1);
    // All five flags must be set. If any one is missing, the whole expectation fails.
    EXPECT_TRUE(d.overwritePrompt && d.createPrompt && d.pathMustExist && d.hideReadOnly && d.enableSizing);
    EXPECT_TRUE(d.title.isEmpty());

    TFSQLGenOpt& o = *FSQLGenOpt;
    EXPECT_EQ(o.windowTitle(), u"SQL Query generator"_qs);
    // 209 wide, or as much wider as a title bar needs for the whole caption.
    EXPECT_EQ(o.size(), QSize(std::max(209, platform::clientWidthForTitle(&o)), 197));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(o.minimumSize(), o.maximumSize());
    EXPECT_EQ(o.CEngine->count(), 2);
    EXPECT_EQ(o.CEngine->itemText(0), u"MS SQL"_qs);
    EXPECT_EQ(o.CEngine->itemText(1), u"MySQL"_qs);
    EXPECT_EQ(o.CEngine->currentIndex(), 0);
    EXPECT_FALSE(o.CEngine->isEditable());
    EXPECT_EQ(o.ETableName->text(), u"Serials"_qs);
    EXPECT_EQ(o.ETableField->text(), u"SerialKey"_qs);
    EXPECT_EQ(o.EPersonalKey->text(), u"FullVersion"_qs);
    EXPECT_EQ(o.C1->text(), u"SHA-512 hash encryption"_qs);
    EXPECT_TRUE(o.C1->isChecked());
    EXPECT_EQ(o.GGenerate->text(), u"OK"_qs);
    EXPECT_FALSE(o.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(o.windowFlags() & Qt::WindowCloseButtonHint);
}

// The markup in the second cell is stripped and the tab becomes four blanks. The last cell's
// trailing blanks stay in the view until a save.
TEST_F(ScriptWindow, PlainTextBuildKeepsTrailingBlanksUntilSaved) {
    fillGrid(mainKeyGrid(), {{u"AAAAA"_qs, u"B<i>B</i>BBB"_qs, u"CCCCC  "_qs},
                             {u""_qs, u"a\tb"_qs, u""_qs}});
    exportPlainText();
    EXPECT_EQ(lines(), QStringList({u"AAAAA-BBBBB-CCCCC  "_qs, u"-a    b-"_qs}));
    EXPECT_EQ(window->MemoSource->highlighting(), CodeView::Highlighting::None);
    EXPECT_TRUE(window->MemoSource->isVisible());
    EXPECT_TRUE(window->MemoSource->updatesEnabled());
    EXPECT_EQ(window->ProgressPanel->value(), 0);
    // The maximum is the number of data rows, 2, and the value is back at 0 after the build.
    EXPECT_EQ(window->ProgressPanel->maximum(), 2);

    // Each line is written trimmed and ends with CR LF.
    EXPECT_EQ(saveAs(), "AAAAA-BBBBB-CCCCC\r\n-a    b-\r\n");
    // The save also trims the view's own lines, not only the bytes written.
    EXPECT_EQ(lines(), QStringList({u"AAAAA-BBBBB-CCCCC"_qs, u"-a    b-"_qs}));
}

TEST_F(ScriptWindow, OneDataRowGivesOneLineAndTypedTextIsSavedAsTyped) {
    fillGrid(mainKeyGrid(), {{u"ONLY"_qs}});
    exportPlainText();
    EXPECT_EQ(lines(), QStringList({u"ONLY"_qs}));

    // Typed text keeps its tab, unlike an added line, where a tab becomes four blanks. The empty
    // middle line and the leading blanks survive the save.
    window->MemoSource->setPlainText(u"typed\tby hand  \n\n  indented"_qs);
    EXPECT_EQ(saveAs(), "typed\tby hand\r\n\r\n  indented\r\n");
}

TEST_F(ScriptWindow, EmptyTextSavesAZeroByteFile) {
    fillGrid(mainKeyGrid(), {{u"KEY"_qs}});
    // Closing the dialog instead of clicking OK gives no build, and the window stays open.
    exportSql({}, /*ok=*/false);  // the options dialog closed by its close box
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->MemoSource->lineCount(), 0);
    // An empty view writes no CR LF at all, only an empty file.
    EXPECT_EQ(saveAs(), "");
}

// Button2Click lets an Error through to its caller instead of handling it itself, so the test
// catches it.
TEST_F(ScriptWindow, SaveErrorsAreLeftToTheErrorDisplay) {
    fillGrid(mainKeyGrid(), {{u"KEY  "_qs}});
    exportPlainText();
    // The folder "no-folder" is never created, so creating the file fails.
    const QString missing = QString::fromStdString((dir / "no-folder" / "x.txt").string());
    {
        test::ScriptedUi ui;
        ui.expectFileDialog(missing);
        try {
            window->Button2Click(nullptr);
            // Reached only if the call returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file \"" + missing.toStdString() + "\". No such file or directory");
        }
    }
    // The view is trimmed even though the file could not be created, so trimming comes before the
    // file is opened.
    EXPECT_EQ(lines(), QStringList({u"KEY"_qs}));  // trimmed before the failure
    {
        test::ScriptedUi ui;
        // A device is refused before anything is written, as a FIFO is.
        ui.expectFileDialog(u"/dev/full"_qs);
        EXPECT_THROW(
            try { window->Button2Click(nullptr); } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "Cannot create file \"/dev/full\". Not a regular file");
                throw;
            },
            Error);
    }
    {
        test::ScriptedUi ui;
        ui.expectFileDialog(u""_qs);  // cancelled: nothing happens
        // This call must return without throwing and without writing anything.
        window->Button2Click(nullptr);
    }
}

// The default options are MS SQL, table Serials, field SerialKey, and SHA-512 with "FullVersion".
// Three data rows give two table lines and three INSERT lines.
TEST_F(ScriptWindow, DefaultSqlScriptIsHashedMsSql) {
    fillGrid(mainKeyGrid(), {{u"AAAAA"_qs, u"BBBBB"_qs}, {u"X"_qs, u""_qs}, {u"Y"_qs, u"Z"_qs}});
    exportSql();
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 3 + 2);
    EXPECT_EQ(l[0], u"CREATE TABLE Serials ("_qs);
    EXPECT_EQ(l[1], u"ID INT NOT NULL IDENTITY(1,1) PRIMARY KEY,SerialKey VARCHAR(128) NOT NULL)"_qs);
    // Each INSERT value must be exactly 128 lowercase hex digits.
    const QRegularExpression insert(u"^INSERT INTO Serials \\(SerialKey\\) VALUES \\('([0-9a-f]{128})'\\);$"_qs);
    // The hashed text is the row's cells run together without hyphens, with the ID string added.
    // Row 2, "X" and "", hashes "XFullVersion".
    const char16_t* keys[] = {u"AAAAABBBBB", u"X", u"YZ"};
    for (int i = 0; i < 3; ++i) {
        const auto m = insert.match(l[2 + i]);
        ASSERT_TRUE(m.hasMatch()) << l[2 + i].toStdString();
        EXPECT_EQ(m.captured(1).toStdString(), SHA512String(QString::fromUtf16(keys[i]) + u"FullVersion"_qs));
    }
    EXPECT_EQ(window->MemoSource->highlighting(), CodeView::Highlighting::Sql);

    // The save dialog still proposes the text file name and filter.
    saveAs("script.sql");
    // After the save, the dialog's file name holds the chosen full path.
    EXPECT_EQ(window->Save1.fileName, QString::fromStdString((dir / "script.sql").string()));
    // The filter index stays 1, the TXT filter, even though a .sql name was chosen.
    EXPECT_EQ(lastDialog.filterIndex, 1);
}

// The first build gives 1 INSERT under 2 table lines. The second must replace them all, not
// append.
TEST_F(ScriptWindow, NewOptionsRebuildTheWholeScript) {
    fillGrid(mainKeyGrid(), {{u"O'Ne"_qs, u"\\il"_qs}});
    exportSql();
    ASSERT_EQ(lines().size(), 1 + 2);

    // The MySQL dialect brings backticks and an ENGINE line. The ID string " Pro" is added with
    // its leading blank, and hashing is off, so "O'Ne" + "\il" + " Pro" becomes O''Ne\\il Pro.
    exportSql([](TFSQLGenOpt& o) {
        o.CEngine->setCurrentIndex(1);
        o.ETableName->setText(u"Keys"_qs);
        o.ETableField->setText(u"K"_qs);
        o.EPersonalKey->setText(u" Pro"_qs);
        o.C1->setChecked(false);
    });
    EXPECT_EQ(lines(), QStringList({u"CREATE TABLE  `Keys` ("_qs,
                                    u"`ID` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,`K` VARCHAR(128) NOT NULL)"_qs,
                                    u"ENGINE = MYISAM;"_qs,
                                    u"INSERT INTO `Keys` (`K`) VALUES ('O''Ne\\\\il Pro');"_qs}));

    // The dialog keeps the values for the next export.
    exportSql([](TFSQLGenOpt& o) { o.CEngine->setCurrentIndex(0); });
    EXPECT_EQ(lines().back(), u"INSERT INTO Keys (K) VALUES ('O''Ne\\il Pro');"_qs);
}

TEST_F(ScriptWindow, RowLoopReadsTheGridsCountsOnEveryPass) {
    std::vector<std::vector<QString>> rows;
    // Builds 200 rows, each with one key cell holding its index.
    for (int i = 0; i < 200; ++i) rows.push_back({QString::number(i)});
    fillGrid(mainKeyGrid(), rows);
    // A timer that shrinks the grid at the second message processing: the
    // frame's first step is the first, the first row's the second.
    int ticks = 0;
    QTimer shrink;
    // An interval of 0 fires at each event processing, and `ticks` counts these.
    shrink.setInterval(0);
    QObject::connect(&shrink, &QTimer::timeout, [&] {
        if (++ticks == 2) {
            // A row count of 6 leaves data rows 1 to 5.
            mainKeyGrid().SetRowCount(6);
            // Stopping here keeps later ticks from resizing the grid again.
            shrink.stop();
        }
    });
    shrink.start();
    exportPlainText();
    const QStringList l = lines();
    // Five lines, not 200, show that the loop reads RowCount again on each pass instead of keeping
    // the starting count.
    ASSERT_EQ(l.size(), 5);
    for (int i = 0; i < l.size(); ++i) EXPECT_EQ(l[i], QString::number(i));
}

TEST_F(ScriptWindow, EmptyingTheTextDuringABuildStopsIt) {
    std::vector<std::vector<QString>> rows;
    // Builds 500 rows, so the first build is still running when the timer fires.
    for (int i = 0; i < 500; ++i) rows.push_back({QString::number(i)});
    fillGrid(mainKeyGrid(), rows);
    // The timer fires during the first build's event processing and starts a second export inside
    // it.
    QTimer::singleShot(0, [&] {
        // A second export command while the first build runs.
        fillGrid(mainKeyGrid(), {{u"new"_qs}});
        exportPlainText();
    });
    exportPlainText();
    // Only the second build's line remains. The first build stopped once its text was emptied,
    // instead of appending its remaining rows.
    EXPECT_EQ(lines(), QStringList({u"new"_qs}));
    EXPECT_TRUE(window->MemoSource->isVisible());
    // No build is left running after both have returned.
    EXPECT_FALSE(window->isBuilding());
}

}  // namespace
}  // namespace tolvane::keylist
