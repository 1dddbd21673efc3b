// The path a file dialog gives back is in the system's own form, whatever
// form the window handed it: backslashes on Windows, as the user types them
// and the system's own dialogs show them.
#include <gtest/gtest.h>

#include <QDir>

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

}  // namespace
}  // namespace tolvane::platform
