// The program's real dialogs (QtUi) on the offscreen platform, driven from a
// timer while they run modally: what they list, what they return, what they
// leave on disk, and that a special file in a listed folder cannot block them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <sys/stat.h>

#include "FileDialogDriver.h"
#include "platform/gui/QtFileDialog.h"
#include "platform/gui/QtUi.h"
#include "support/TestPaths.h"

namespace tolvane::platform {
namespace {

// Converts a path through its native string, so expected names compare equal to what the dialog
// returns, such as dir / "keys2024".
QString str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Reads the file names shown in the dialog's list view, row by row under its root index; yields an
// empty list when the dialog has no "listView" child. Rows appear only once the folder has been
// listed, after the dialog opens, which is why callers wait for a count.
QStringList listed(QFileDialog& dialog) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    for (int r = 0; list && r < list->model()->rowCount(list->rootIndex()); ++r)
        names << list->model()->index(r, 0, list->rootIndex()).data().toString();
    return names;
}

// Each "description|patterns" pair becomes "description (patterns)" with ";" turned into a space,
// and "*.*" turns into "*" so that names without a dot match too: "SQL Files (*.sql)|*.sql;*.ddl"
// gives "SQL Files (*.sql) (*.sql *.ddl)". An empty filter gives no entries.
TEST(QtDialogs, NameFiltersShowTheirDescriptionAndStarDotStarMatchesEveryFile) {
    EXPECT_EQ(qtNameFilters(QStringLiteral("All files (*.*)|*.*")), QStringList{QStringLiteral("All files (*.*) (*)")});
    EXPECT_EQ(qtNameFilters(QStringLiteral("TXT Files (*.txt)|*.txt|SQL Files (*.sql)|*.sql;*.ddl")),
              (QStringList{QStringLiteral("TXT Files (*.txt) (*.txt)"), QStringLiteral("SQL Files (*.sql) (*.sql *.ddl)")}));
    EXPECT_TRUE(qtNameFilters(QString()).isEmpty());
}

TEST(QtDialogs, OpenDialogListsNamesWithoutADotAndAddsTheExtensionOnlyToAMissingFile) {
    QtUi real;  // as the program runs: settings in memory
    test::TempDir dir;
    test::writeFile(dir / "keys2024", "ABCDE\n");
    test::writeFile(dir / "more.csv", "ABCDE\n");
    FileDialog d;
    d.filter = QStringLiteral("All files (*.*)|*.*");
    // Given as "*.csv", the extension still reaches the returned name as ".csv", as the second run
    // shows.
    d.defaultExt = QStringLiteral("*.csv");
    d.fileName = str(dir / "x");

    QStringList names;
    QString shownFilter;
    ASSERT_TRUE(runDriven(d, [&](QFileDialog& dialog) {
        // Waiting for both written files keeps the names from being read before the listing has
        // filled in.
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed(dialog).size() >= 2; }, 5000));
        names = listed(dialog);
        shownFilter = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
        typeAndAccept(dialog, QStringLiteral("keys2024"));
    }));
    EXPECT_TRUE(names.contains(QStringLiteral("keys2024"))) << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("more.csv")));
    // The combo shows only the description, without the pattern list that qtNameFilters appends.
    EXPECT_EQ(shownFilter, QStringLiteral("All files (*.*)"));
    EXPECT_EQ(d.fileName, str(dir / "keys2024"));  // exists as typed: taken as typed

    // The same request is run again; "new" does not exist, so the default extension is added: dir
    // / "new.csv".
    ASSERT_TRUE(runDriven(d, [](QFileDialog& dialog) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed(dialog).size() >= 2; }, 5000));
        typeAndAccept(dialog, QStringLiteral("new"));
    }));
    EXPECT_EQ(d.fileName, str(dir / "new.csv"));
}

// Unlike the open dialog, the save dialog adds "txt" even though a file named "Serials" exists;
// the TXT pair, listed first, comes back as filterIndex 1.
TEST(QtDialogs, SaveDialogAddsItsExtensionToEveryNameWithoutOne) {
    QtUi real;
    test::TempDir dir;
    test::writeFile(dir / "Serials", "old");
    FileDialog d;
    d.mode = FileDialog::Mode::Save;
    d.filter = QStringLiteral("TXT Files (*.txt)|*.txt|SQL Files (*.sql)|*.sql");
    d.defaultExt = QStringLiteral("txt");
    d.fileName = str(dir / "Serials.txt");
    ASSERT_TRUE(runDriven(d, [](QFileDialog& dialog) { typeAndAccept(dialog, QStringLiteral("Serials")); }));
    EXPECT_EQ(d.fileName, str(dir / "Serials.txt"));
    EXPECT_EQ(d.filterIndex, 1);
}

TEST(QtDialogs, KeepNothingOnDisk) {
    QtUi real;
    // Qt's file dialog keeps its state in the QtProject settings; the usual file is captured
    // before the run so that both its existence and its modification time can be compared
    // afterwards.
    const QString usual = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                          QStringLiteral("/QtProject.conf");
    const QFileInfo before(usual);
    test::TempDir dir;
    FileDialog d;
    d.fileName = str(dir / "x");
    EXPECT_FALSE(runDriven(d, [](QFileDialog& dialog) { dialog.reject(); }));

    const QSettings qtSettings(QSettings::UserScope, QStringLiteral("QtProject"));
    // A path under /dev/null/ can never be created, because /dev/null is not a folder, so any
    // attempt to save settings there fails.
    EXPECT_TRUE(qtSettings.fileName().startsWith(QStringLiteral("/dev/null/"))) << qtSettings.fileName().toStdString();
    EXPECT_FALSE(QFileInfo::exists(qtSettings.fileName()));
    const QFileInfo after(usual);
    EXPECT_EQ(after.exists(), before.exists());
    if (before.exists()) {
        EXPECT_EQ(after.lastModified(), before.lastModified());
    }
}

TEST(QtDialogs, NoFileIsReadToShowItsType) {
    // Qt's own listing sniffs the contents of a file whose name says nothing,
    // and such a read never returns on /proc/kmsg or a FIFO without a writer.
    // Here a file of text without an extension is listed as "File", named by
    // its listing alone, and typing a FIFO's path does not block.
    QtUi real;
    test::TempDir dir;
    test::writeFile(dir / "notes", "plain text, as the contents would tell\n");
    // Without the FIFO this test would prove nothing, hence ASSERT rather than EXPECT.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    FileDialog d;
    d.filter = QStringLiteral("All files (*.*)|*.*");
    d.fileName = str(dir / "notes");
    QString type;
    ASSERT_TRUE(runDriven(d, [&](QFileDialog& dialog) {
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        // Column 2 of the file system model holds the type; the lambda returns an empty string
        // until "notes" is listed, so qWaitFor polls it until the row appears.
        const auto typeOfNotes = [&] {
            const QModelIndex root = details->rootIndex();
            for (int r = 0; r < details->model()->rowCount(root); ++r)
                if (details->model()->index(r, 0, root).data().toString() == QStringLiteral("notes"))
                    return details->model()->index(r, 2, root).data().toString();
            return QString();
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return !typeOfNotes().isEmpty(); }, 5000));
        type = typeOfNotes();
        dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(str(dir / "pipe"));
        // The dialog gets 100 ms to react to the FIFO's path in the name field; a read of the FIFO
        // would stall the event loop here and the run would not return.
        QTest::qWait(100);
        typeAndAccept(dialog, QStringLiteral("notes"));
    }));
    EXPECT_EQ(type, QStringLiteral("File"));
    EXPECT_EQ(d.fileName, str(dir / "notes"));
}

TEST(QtDialogs, MessageBoxIsAsWideAsItsTitle) {
    QtUi real;
    MessageBoxRequest r;
    r.text = QStringLiteral("Are you sure you want to cancel?");
    r.title = QStringLiteral("Generate encrypted registration file");
    r.icon = MsgIcon::Warning;
    r.buttons = MsgButtons::YesNo;
    r.defaultButton = MsgResult::No;
    int width = 0;
    int titleWidth = 0;
    // The zero-time timer is queued before messageBox runs, so it fires inside the box's modal
    // loop, when the box is the active modal widget; done(No) ends that loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QFont bold = box->font();
        bold.setBold(true);
        // The title is measured in the box's own font made bold, and the box must be wider than
        // that by the margin noted on the check.
        titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        width = box->width();
        box->done(QMessageBox::No);
    });
    EXPECT_EQ(real.messageBox(r), MsgResult::No);
    EXPECT_GT(width, titleWidth + 100);  // room for the window icon and the title-bar buttons
}

}  // namespace
}  // namespace tolvane::platform
