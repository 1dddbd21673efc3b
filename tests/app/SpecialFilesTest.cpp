// A FIFO without a writer, a device and a folder, chosen in the windows'
// file dialogs: each window answers at once with its own message, and none
// waits for the FIFO (a hang here is a failure by the test's time-out).
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <sys/stat.h>

#include "app/gui/Glavni.h"
#include "digest/gui/Checksum.h"
#include "keylist/Import.h"
#include "keylist/TextFileSaver.h"
#include "platform/Error.h"
#include "regfile/Messages.h"
#include "regfile/gui/ERF.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"
#include "ScriptedHttpServer.h"

namespace tolvane::test {
namespace {

// Builds a QString from the path's native string, so the expected text matches what the windows
// show and report.
QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// One special file under test; `reason` is matched as a substring of the error message, never as
// the whole message.
struct SpecialFile {
    const char* what;
    QString path;
    const char* reason;  // the system's words in an open error
};

// Every test calls this on its own new TempDir, so mkfifo does not meet an existing "keys.fifo";
// the device is the system's /dev/zero, which reads endlessly, so a window that read it would
// never return.
std::vector<SpecialFile> specialFiles(const TempDir& dir) {
    const auto fifo = dir / "keys.fifo";
    if (::mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo failed";
    std::filesystem::create_directory(dir / "folder");
    return {{"FIFO", qpath(fifo), "Not a regular file"},
            {"device", QStringLiteral("/dev/zero"), "Not a regular file"},
            {"folder", qpath(dir / "folder"), "Is a directory"}};
}

// A new ScriptedUi for each file keeps that file's expected dialog and message apart from the
// others; both menu items must stay disabled after each failed import, as they were before it.
TEST(SpecialFiles, TheImportShowsItsErrorAndTheEntriesKeepTheirState) {
    TempDir dir;
    TFGlavni w(refusingHost());
    for (const auto& file : specialFiles(dir)) {
        ScriptedUi ui;
        ui.expectFileDialog(file.path);
        ui.expectMessage(QString::fromUtf8(keylist::kImportErrorText), QString::fromUtf8(keylist::kImportErrorTitle),
                         MsgIcon::Error);
        w.Import1->trigger();
        EXPECT_FALSE(w.ExportCSV->isEnabled()) << file.what;
        EXPECT_FALSE(w.MGenerate->isEnabled()) << file.what;
    }
}

// Button1Click throws an Error, so the loop catches it; the label takes the chosen path even so,
// while the text box keeps "before", which shows nothing was read into it.
TEST(SpecialFiles, TheChecksumWindowShowsItsOpenError) {
    TempDir dir;
    TFChecksum w;
    for (const auto& file : specialFiles(dir)) {
        w.Memo1->setPlainText(QStringLiteral("before"));
        ScriptedUi ui;
        ui.expectFileDialog(file.path);
        try {
            w.Button1Click();
            ADD_FAILURE() << file.what << ": no error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(file.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(w.LFileName->text(), file.path);
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("before")) << file.what;
    }
}

TEST(SpecialFiles, TheEntryEditingWindowShowsItsOpenError) {
    TempDir dir;
    TFERF w;
    for (const auto& file : specialFiles(dir)) {
        ScriptedUi ui;
        ui.expectFileDialog(file.path);
        // The same message stands for all three files, unlike the checksum window, whose message
        // carries the system's reason.
        ui.expectMessage(regfile::text::kNotRegFile, regfile::text::kRegFileTitle, MsgIcon::Error);
        w.Button1Click();
        EXPECT_FALSE(w.GAdd->isEnabled()) << file.what;
        EXPECT_FALSE(w.GCheck->isEnabled()) << file.what;
    }
}

TEST(SpecialFiles, SavingIntoOneIsRefusedAtOnce) {
    TempDir dir;
    for (const auto& file : specialFiles(dir)) {
        try {
            // The save must throw before writing; reaching the next line means the special file
            // was accepted as a target.
            keylist::writeTextFile(file.path, std::string_view("KEY\r\n"));
            ADD_FAILURE() << file.what << ": saved";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(file.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tolvane::test
