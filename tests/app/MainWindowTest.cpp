/*
 * Tests start-up and the main window with the real windows of a running Qt application. startUp
 * builds the global windows once per process and records each creation in order. Tests that call
 * started() share those windows; others build a private TFGlavni, so earlier imports or key lists
 * cannot have enabled anything. A ScriptedUi queues the message boxes, file dialogs and shell
 * opens a test expects, answers them and records each call. setProcessExit swaps the process's
 * exit for a recorder, and whenModalShows inspects a modal window from a timer because the command
 * showing it blocks until it closes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "app/HelpFile.h"
#include "app/gui/About.h"
#include "app/gui/Glavni.h"
#include "app/gui/LinkLabel.h"
#include "app/ProcessExit.h"
#include "app/Product.h"
#include "app/gui/Startup.h"
#include "digest/gui/Checksum.h"
#include "keylist/Import.h"
#include "keylist/gui/KeyGen.h"
#include "keylist/KeyGrid.h"
#include "keylist/gui/KeyGridModel.h"
#include "keylist/gui/SQLGenOpt.h"
#include "keylist/gui/Script.h"
#include "regfile/DM.h"
#include "regfile/gui/ERF.h"
#include "regfile/gui/GenerateProgress.h"
#include "regfile/gui/NewRegFile.h"
#include "sqlserver/gui/MSSQLContent.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"
#include "ScriptedHttpServer.h"

namespace tolvane::app {
namespace {

using test::MsgButtons;
using test::MsgIcon;
using test::MsgResult;
using test::ScriptedUi;

// Start-up runs once per process; every test here shares its windows. The
// update host refuses connections, so the first activation stays silent.
void started() {
    startUp(test::refusingHost());
    // The update host refuses, and waiting up to 5 s lets the update check finish so that no test
    // races with it.
    ASSERT_TRUE(QTest::qWaitFor([] { return FGlavni->updateCheckDone(); }, 5000));
}

TEST(StartUp, CreatesEveryWindowOnceInOrderAndShowsOnlyTheMainOne) {
    started();
    // The creation order: the data module first, then the main window, then every other window.
    const std::vector<std::pair<const char*, QObject*>> expected = {
        {"DM1", DM1},           {"FGlavni", FGlavni},       {"FAbout", FAbout},
        {"FChecksum", FChecksum}, {"FERF", FERF},             {"FProgress", FProgress},
        {"FNewRegFile", FNewRegFile}, {"FScript", FScript}, {"FSQLGenOpt", FSQLGenOpt},
        {"FMSSQLContent", FMSSQLContent}, {"FKeyGen", FKeyGen},
    };
    const auto& created = createdObjects();
    ASSERT_EQ(created.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(created[i].global, expected[i].first);
        // Each global must be set and must be the very object recorded at its position.
        EXPECT_NE(expected[i].second, nullptr) << expected[i].first;
        EXPECT_EQ(created[i].object, expected[i].second) << expected[i].first;
    }

    QStringList visible;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow()) visible << w->objectName();
    EXPECT_EQ(visible, QStringList{QStringLiteral("FGlavni")});

    // A second start-up creates nothing more.
    startUp(test::refusingHost());
    // The repeated startUp adds no record.
    EXPECT_EQ(createdObjects().size(), expected.size());
}

TEST(MainWindow, FirstActivationChangesTheCaptionOnce) {
    started();
    EXPECT_TRUE(FGlavni->updateCheckDone());
    EXPECT_EQ(FGlavni->windowTitle(), kCaption64);
    // The central widget is the grid view over SG1Model, and the status bar's progress is 80
    // pixels wide, at 0 and without text.
    EXPECT_EQ(FGlavni->centralWidget(), FGlavni->SG1);
    EXPECT_EQ(FGlavni->ST1Progress->width(), 80);
    EXPECT_EQ(FGlavni->ST1Progress->value(), 0);
    EXPECT_FALSE(FGlavni->ST1Progress->isTextVisible());
    EXPECT_EQ(FGlavni->SG1->model(), FGlavni->SG1Model);
}

TEST(MainWindow, MenuBarHasTheEntriesCaptionsShortcutsAndIcons) {
    // A private window, because an earlier test's import may have enabled entries in the shared
    // one.
    TFGlavni w(test::refusingHost());
    struct Entry {
        const char* object;
        const char* caption;  // nullptr: a separator
        QKeySequence shortcut;
        bool enabled;
    };
    const struct {
        const char* object;
        const char* caption;
        std::vector<Entry> entries;
    } menus[] = {
        {"Serials1", "Serials",
         {{"ExportCSV", "Export to CSV/TXT...", {}, false},
          {"Import1", "Load CSV/TXT...", {}, true},
          {"GenerateKeys1", "Generate keys...", {}, true},
          {"N1", nullptr, {}, true},
          {"Exit1", "Exit", QKeySequence(Qt::ALT | Qt::Key_F4), true}}},
        {"Encryptedregfile1", "Registration file",
         {{"MGenerate", "Generate new...", QKeySequence(Qt::CTRL | Qt::Key_R), false},
          {"MAppend", "Append existing...", QKeySequence(Qt::CTRL | Qt::Key_A), false},
          {"N2", nullptr, {}, true},
          {"Modifycontent1", "Registration file content...", {}, true},
          {"SHA512filecalculator1", "File checksum calculator...", {}, true}}},
        {"MSSQLDB1", "MS SQL",
         {{"ExportSQL", "SQL query generator...", {}, false},
          {"N5", nullptr, {}, true},
          {"MSModifycontent", "SQL Server table content...", {}, true},
          {"MSUpload", "Upload to SQL Server table...", {}, false}}},
        {"About1", "Help",
         {{"Manual", "Help", QKeySequence(Qt::Key_F1), true},
          {"Videodemonstration1", "Instruction videos", {}, true},
          {"N3", nullptr, {}, true},
          {"About2", "About", {}, true},
          {"N4", nullptr, {}, true},
          {"GetVersion", "Get 32 bit version of Tolvane!", {}, true}}},
    };
    // One bar entry per menu, in this order, and each entry's menu holds the items listed for it.
    const QList<QAction*> bar = w.menuBar()->actions();
    ASSERT_EQ(bar.size(), static_cast<qsizetype>(std::size(menus)));
    for (std::size_t m = 0; m < std::size(menus); ++m) {
        QMenu* menu = bar[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName().toStdString(), menus[m].object);
        EXPECT_EQ(menu->title().toStdString(), menus[m].caption);
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(menus[m].entries.size())) << menus[m].object;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Entry& e = menus[m].entries[static_cast<std::size_t>(i)];
            QAction* a = items[i];
            EXPECT_EQ(a->objectName().toStdString(), e.object);
            // A separator is checked only for being one; every other item must match its caption,
            // shortcut and enabled state and carry an icon.
            if (!e.caption) {
                EXPECT_TRUE(a->isSeparator()) << e.object;
                continue;
            }
            EXPECT_EQ(a->text().toStdString(), e.caption);
            EXPECT_EQ(a->shortcut(), e.shortcut) << e.object;
            EXPECT_EQ(a->isEnabled(), e.enabled) << e.object;
            EXPECT_FALSE(a->icon().isNull()) << e.object;
        }
    }
}

TEST(MainWindow, ImportEnablesTheFourEntriesForGood) {
    TFGlavni w(test::refusingHost());
    // These entries wait for a key list, so a fresh window has them disabled.
    const QList<QAction*> four = {w.ExportCSV, w.ExportSQL, w.MGenerate, w.MAppend, w.MSUpload};
    for (QAction* a : four) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    test::TempDir dir;
    test::writeFile(dir / "keys.csv", "ABCDE,FGHIJ\r\nKLMNO,PQRST\r\nUVWXY,ZABCD\r\n");
    const QString good = QString::fromStdString((dir / "keys.csv").string());
    const QString missing = QString::fromStdString((dir / "missing.csv").string());
    {
        ScriptedUi ui;
        // An empty path is a cancelled dialog: no message appears and nothing is enabled.
        ui.expectFileDialog(QString());  // cancelled: nothing happens
        w.Import1->trigger();
        // A file that does not exist brings up the import error box and leaves the entries
        // disabled.
        ui.expectFileDialog(missing).expectMessage(QString::fromUtf8(keylist::kImportErrorText),
                                                   QString::fromUtf8(keylist::kImportErrorTitle), MsgIcon::Error);
        w.Import1->trigger();
        for (QAction* a : four) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

        ui.expectFileDialog(good);
        w.Import1->trigger();
        ASSERT_TRUE(ui.allMet());
        // The first recorded dialog shows how the import sets it up: all files, a *.csv default
        // extension and no title.
        EXPECT_EQ(ui.calls()[0].dialog.filter, QStringLiteral("All files (*.*)|*.*"));
        EXPECT_EQ(ui.calls()[0].dialog.defaultExt, QStringLiteral("*.csv"));
        EXPECT_TRUE(ui.calls()[0].dialog.title.isEmpty());
    }
    // Three CSV lines of two fields become 3 rows by 2 columns, and the entries are now enabled.
    for (QAction* a : four) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(w.SG1Model->rowCount(), 3);
    EXPECT_EQ(w.SG1Model->columnCount(), 2);
    // The chosen path stays in OpenDialog2, so the next dialog opens on it.
    EXPECT_EQ(w.OpenDialog2.fileName, good);  // the dialog starts from it next time

    ScriptedUi ui;
    // Behind the "Import error" box the view already shows the reset grid,
    // not the cells of the file loaded before.
    ui.expectFileDialog(missing).expectAnyMessage().then([&] { EXPECT_EQ(w.SG1->verticalHeader()->count(), 1); });
    w.Import1->trigger();
    // A failed import after a good one does not disable the entries again.
    for (QAction* a : four) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // The model's rows match the key grid's RowCount less one.
    EXPECT_EQ(w.SG1Model->rowCount(), keylist::mainKeyGrid().RowCount() - 1);
}

TEST(MainWindow, GeneratedKeysFillTheViewAndEnableTheFourEntries) {
    started();
    TFGlavni w(test::refusingHost());
    const QList<QAction*> four = {w.ExportCSV, w.ExportSQL, w.MGenerate, w.MAppend, w.MSUpload};
    // Closing the window unaccepted changes nothing.
    QTimer::singleShot(0, FKeyGen, [] { FKeyGen->reject(); });
    w.GenerateKeys1->trigger();
    for (QAction* a : four) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    // Forty keys in 4 groups: the GGen click closes FKeyGen and fills a 40 by 4 grid.
    QTimer::singleShot(0, FKeyGen, [] {
        FKeyGen->ECount->setValue(40);
        FKeyGen->EGroups->setValue(4);
        FKeyGen->GGen->click();
    });
    w.GenerateKeys1->trigger();
    EXPECT_FALSE(FKeyGen->isVisible());
    for (QAction* a : four) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(w.SG1Model->rowCount(), 40);
    EXPECT_EQ(w.SG1Model->columnCount(), 4);
}

// Every way of closing the main window asks the same question.
const std::vector<std::pair<const char*, std::function<void()>>>& waysToClose() {
    // Built once: the window system's close request, the Exit entry and the Alt+F4 keystroke.
    static const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"close box", [] { FGlavni->windowHandle()->close(); }},
        {"Exit", [] { FGlavni->Exit1->trigger(); }},
        {"Alt+F4", [] { QTest::keyClick(FGlavni, Qt::Key_F4, Qt::AltModifier); }},
    };
    return ways;
}

void expectExitQuestion(ScriptedUi& ui, MsgResult answer) {
    // A warning box titled Exit, which the ScriptedUi answers with `answer`.
    ui.expectMessage(QStringLiteral("Are you sure you want to exit?"), QStringLiteral("Exit"), MsgIcon::Warning, answer);
}

void activateMainWindow() {
    FGlavni->activateWindow();
    // Each way starts with the main window active; if activation does not arrive, the assertion
    // ends this helper.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FGlavni));
}

TEST(MainWindow, NoToTheExitQuestionKeepsTheWindow) {
    started();
    int exits = 0;
    // Exits are counted instead of ending the process, and none may happen while every answer is
    // No.
    setProcessExit([&](int) { ++exits; });
    for (const auto& [way, close] : waysToClose()) {
        activateMainWindow();
        ScriptedUi ui;
        expectExitQuestion(ui, MsgResult::No);
        close();
        EXPECT_TRUE(ui.allMet()) << way;
        ASSERT_EQ(ui.calls().size(), 1u) << way;
        const auto& box = ui.calls()[0].message;
        // Yes/No buttons with Yes as the default, and no owner window.
        EXPECT_EQ(box.buttons, MsgButtons::YesNo);
        EXPECT_EQ(box.defaultButton, MsgResult::Yes);
        EXPECT_TRUE(box.ownerless);
        EXPECT_TRUE(FGlavni->isVisible()) << way;
    }
    EXPECT_EQ(exits, 0);
    // Cleared before the test ends, because the recorder refers to this test's local counter.
    setProcessExit({});
}

TEST(MainWindow, YesToTheExitQuestionEndsTheProcessWithStatusZero) {
    started();
    FScript->show();  // another window open does not matter
    // Its own activation is queued; let it happen before the main window takes over.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FScript));
    std::vector<int> statuses;
    setProcessExit([&](int status) { statuses.push_back(status); });
    for (const auto& [way, close] : waysToClose()) {
        activateMainWindow();
        ScriptedUi ui;
        expectExitQuestion(ui, MsgResult::Yes);
        close();
        EXPECT_TRUE(ui.allMet()) << way;
    }
    setProcessExit({});
    FScript->hide();
    // One exit per way of closing, each with status 0.
    EXPECT_EQ(statuses, std::vector<int>(waysToClose().size(), 0));
}

// Runs `check` once the next modal window is showing, then closes it.
void whenModalShows(std::function<void(QWidget*)> check) {
    // Queued so it runs once the modal loop of the command under test is going; qWaitFor keeps
    // events flowing for up to 5 s until a modal window appears.
    QTimer::singleShot(0, [check] {
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        check(modal);
        // Closing ends the modal loop, so the command that opened it returns.
        modal->close();
    });
}

TEST(MainWindow, RegistrationFileCommandsPrepareTheirWindow) {
    started();
    whenModalShows([](QWidget* modal) {
        EXPECT_EQ(modal, FNewRegFile);
        EXPECT_EQ(FNewRegFile->windowTitle(), QStringLiteral("New registration file"));
        EXPECT_EQ(FNewRegFile->Label1->text(), QStringLiteral("Create a new registration file."));
        EXPECT_TRUE(FNewRegFile->GGen->isVisible());
        EXPECT_FALSE(FNewRegFile->GUpd->isVisible());
    });
    // The handler is called directly, with its action as the sender, rather than through trigger.
    FGlavni->MGenerateClick(FGlavni->MGenerate);

    whenModalShows([](QWidget*) {
        EXPECT_EQ(FNewRegFile->windowTitle(), QStringLiteral("Append existing registration file"));
        EXPECT_EQ(FNewRegFile->Label1->text(), QStringLiteral("Append existing registration file."));
        EXPECT_FALSE(FNewRegFile->GGen->isVisible());
        EXPECT_TRUE(FNewRegFile->GUpd->isVisible());
    });
    FGlavni->MAppendClick(FGlavni->MAppend);

    // Leftover state from an earlier use: opening the content window must clear the path and
    // disable Add and Delete.
    FERF->Edit1->setText(QStringLiteral("/tmp/last.mdb"));
    FERF->GAdd->setEnabled(true);
    FERF->GDelete->setEnabled(true);
    whenModalShows([](QWidget* modal) {
        EXPECT_EQ(modal, FERF);
        EXPECT_TRUE(FERF->Edit1->text().isEmpty());
        EXPECT_FALSE(FERF->GAdd->isEnabled());
        EXPECT_FALSE(FERF->GDelete->isEnabled());
    });
    FGlavni->Modifycontent1Click(FGlavni->Modifycontent1);
}

TEST(MainWindow, HelpAndWebCommandsOpenThroughTheShell) {
    TFGlavni w(test::refusingHost());
    ScriptedUi ui;
    ui.expectShellOpen(helpFileTarget())
        .expectShellOpen(productPageAddress())
        .expectShellOpen(productPageAddress());
    w.Manual->trigger();
    w.Videodemonstration1->trigger();
    w.GetVersion->trigger();
    // The product page is the build's web host with the /brunmor path.
    EXPECT_EQ(productPageAddress(), QStringLiteral(TOLVANE_WEB_HOST "/brunmor"));
}

TEST(AboutWindow, ShowsTheProductLineAndOpensItsLinks) {
    started();
    // A stale caption, so the check below proves that the window sets it on opening.
    FAbout->LName->setText(QStringLiteral("stale"));
    whenModalShows([](QWidget* modal) {
        EXPECT_EQ(modal, FAbout);
        EXPECT_EQ(FAbout->LName->text(), kCaption64);
        EXPECT_EQ(FAbout->size(), QSize(305, 375));
        ScriptedUi ui;
        ui.expectShellOpen(webSiteAddress()).expectShellOpen(QStringLiteral("mailto:") + supportAddress());
        // The two link labels open the web site and a mail to the support address.
        QTest::mouseClick(FAbout->Label2, Qt::LeftButton);
        QTest::mouseClick(FAbout->Label3, Qt::LeftButton);
        EXPECT_TRUE(ui.allMet());
        // Button1 closes the window, which ends its modal loop so About2Click returns.
        QTest::mouseClick(FAbout->Button1, Qt::LeftButton);
        EXPECT_FALSE(FAbout->isVisible());
    });
    FGlavni->About2Click(FGlavni->About2);
    EXPECT_FALSE(supportAddress().contains(QStringLiteral("www.")));
}

}  // namespace
}  // namespace tolvane::app
