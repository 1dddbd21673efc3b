// The path a file dialog gives back is in the system's own form, whatever
// form the window handed it: backslashes on Windows, as the user types them
// and the system's own dialogs show them.
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

#include "FileDialogDriver.h"
#include "platform/gui/QtUi.h"
#include "support/TestPaths.h"

namespace tolvane::platform {
namespace {

// Qt's own form of a path: forward slashes on every system.
QString qtForm(const std::filesystem::path& p) {
    return QDir::fromNativeSeparators(QString::fromStdWString(p.wstring()));
}

TEST(FileDialogPaths, TheChosenFileComesBackWithTheSystemsSeparators) {
    QtUi real;
    test::TempDir dir;
    test::writeFile(dir / "keys.csv", "ABCDE\n");
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        FileDialog d;
        d.mode = save ? FileDialog::Mode::Save : FileDialog::Mode::Open;
        d.filter = QStringLiteral("All files (*.*)|*.*");
        d.fileName = qtForm(dir / "first.csv");
        ASSERT_TRUE(runDriven(d, [](QFileDialog& dialog) { typeAndAccept(dialog, QStringLiteral("keys.csv")); }));
        EXPECT_EQ(d.fileName, QDir::toNativeSeparators(qtForm(dir / "keys.csv")));
#ifdef _WIN32
        EXPECT_FALSE(d.fileName.contains(u'/')) << d.fileName.toStdString();
#endif
    }
}

// The dialog keeps its history and last folder under "QtProject", which on
// Windows is the registry: after each dialog those settings are as they were
// found, whether another program had stored something there or nothing was.
TEST(FileDialogPaths, TheDialogLeavesTheSettingsAsItFoundThem) {
    QtUi real;
    test::TempDir dir;
    test::writeFile(dir / "keys.csv", "ABCDE\n");
    for (const bool foundSomething : {false, true}) {
        SCOPED_TRACE(foundSomething ? "another program's history there" : "nothing there");
        {
            QSettings s(QSettings::UserScope, QStringLiteral("QtProject"));
            s.remove(QStringLiteral("FileDialog"));
            if (foundSomething) s.setValue(QStringLiteral("FileDialog/history"), QStringList{QStringLiteral("file:///elsewhere")});
        }
        // Where the settings are kept nowhere (Linux), nothing another
        // program stored can be there.
        if (foundSomething && !QSettings(QSettings::UserScope, QStringLiteral("QtProject")).contains(QStringLiteral("FileDialog/history")))
            continue;
        FileDialog d;
        d.filter = QStringLiteral("All files (*.*)|*.*");
        d.fileName = qtForm(dir / "first.csv");
        ASSERT_TRUE(runDriven(d, [](QFileDialog& dialog) { typeAndAccept(dialog, QStringLiteral("keys.csv")); }));
        QSettings s(QSettings::UserScope, QStringLiteral("QtProject"));
        s.beginGroup(QStringLiteral("FileDialog"));
        if (foundSomething) {
            EXPECT_EQ(s.allKeys(), QStringList{QStringLiteral("history")});
            EXPECT_EQ(s.value(QStringLiteral("history")).toStringList(), QStringList{QStringLiteral("file:///elsewhere")});
        } else {
            EXPECT_EQ(s.allKeys(), QStringList{});
        }
        s.endGroup();
        s.remove(QStringLiteral("FileDialog"));
    }
}

}  // namespace
}  // namespace tolvane::platform
