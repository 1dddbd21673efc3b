// "Check key list..." of the entry editing window.
#include <gtest/gtest.h>

#include <QTimer>

#include "RegFileTestSupport.h"
#include "RegFileWindowSupport.h"
#include "keylist/Import.h"
#include "platform/gui/ProgressWindow.h"
#include "regfile/gui/ERF.h"
#include "regfile/KeyListCheckFlow.h"
#include "regfile/Messages.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

namespace text = regfile::text;

// Fixture for the key-list check on the entry window. open() loads a registration file through the
// window's open button, so each test starts from a loaded file and its known entry count.
class CheckKeyListWindowTest : public RegFileWindowTest {
protected:
    // Scripts the open dialog to return file and expects the information message with count
    // entries. The ScriptedUi is local, so its script covers only this one click of Button1.
    void open(const std::filesystem::path& file, long long count) {
        ScriptedUi ui;
        ui.expectFileDialog(qpath(file));
        ui.expectMessage(text::openedMessage(count), text::kRegFileTitle, MsgIcon::Information);
        FERF->Button1Click();
    }
    // Scratch folder for each test's registration file and key lists.
    TempDir dir;
};

TEST_F(CheckKeyListWindowTest, ReportsCountsAndSavesTheMissingKeys) {
    const auto file = dir / "reg.mdb";
    // The registration file holds the two joined keys with ID "FullVersion". The list has four
    // lines, of which AAAA,BBBB and CCCC,DDDD are in the file, giving the 4 / 2 / 2 counts
    // expected below. The last line carries trailing blanks.
    writeRegFile(file, {"AAAABBBB", "CCCCDDDD"}, "FullVersion");
    writeFile(dir / "keys.csv", "AAAA,BBBB\r\nEEEE,FFFF\r\nCCCC,DDDD\r\nGGGG,HHHH  \r\n");
    // All three buttons start disabled, so the later check shows that a successful open is what
    // enables GCheck.
    FERF->GAdd->setEnabled(false);
    FERF->GDelete->setEnabled(false);
    FERF->GCheck->setEnabled(false);
    open(file, 2);
    EXPECT_TRUE(FERF->GCheck->isEnabled());
    FERF->EPersonalKey->setText(QStringLiteral("FullVersion"));
    {
        ScriptedUi ui;
        ui.expectFileDialog(qpath(dir / "keys.csv"));
        // A Warning with a save question because keys are missing. Yes leads on to the save dialog
        // scripted next.
        ui.expectMessage(QStringLiteral("ID string: \"FullVersion\"\nKeys checked: 4\nIn the registration file: 2\nMissing: 2\n\nSave the missing keys as a key list?"),
                         regfile::kCheckTitle, MsgIcon::Warning, MsgResult::Yes);
        ui.expectFileDialog(qpath(dir / "missing.txt"));
        FERF->GCheck->click();
        // calls() lists the scripted interactions in order: 0 is the open dialog, 1 the summary
        // message, 2 the save dialog.
        const auto& openKeys = ui.calls()[0].dialog;
        EXPECT_EQ(openKeys.filter, QStringLiteral("All files (*.*)|*.*"));
        EXPECT_EQ(ui.calls()[2].dialog.fileName, QStringLiteral("Missing keys.txt"));
        EXPECT_TRUE(ui.calls()[2].dialog.overwritePrompt);
    }
    // As the plain-text export saves key lines (trailing blanks go).
    EXPECT_EQ(readFile(dir / "missing.txt"), "EEEE-FFFF\r\nGGGG-HHHH\r\n");

    // All present: one message, nothing to save.
    writeFile(dir / "present.csv", "CCCC,DDDD\r\n");
    {
        ScriptedUi ui;
        ui.expectFileDialog(qpath(dir / "present.csv"));
        // With nothing missing the summary is Information with no save question, so no save dialog
        // is scripted.
        ui.expectMessage(QStringLiteral("ID string: \"FullVersion\"\nKeys checked: 1\nIn the registration file: 1\nMissing: 0"), regfile::kCheckTitle,
                         MsgIcon::Information);
        FERF->GCheck->click();
    }
    // A key list that does not load: the import's message.
    {
        ScriptedUi ui;
        // none.csv was never written, so loading fails and the import's own error is the only
        // message.
        ui.expectFileDialog(qpath(dir / "none.csv"));
        ui.expectMessage(QString::fromUtf8(keylist::kImportErrorText), QString::fromUtf8(keylist::kImportErrorTitle),
                         MsgIcon::Error);
        FERF->GCheck->click();
    }
    // A failed open disables the check with add and delete.
    {
        ScriptedUi ui;
        ui.expectFileDialog(qpath(dir / "keys.csv"));
        // keys.csv is no registration file, so this open fails.
        ui.expectMessage(text::kNotRegFile, text::kRegFileTitle, MsgIcon::Error);
        FERF->Button1Click();
    }
    EXPECT_FALSE(FERF->GCheck->isEnabled());
}

// An empty ID string asks first. No stops the check before any file dialog, and Yes goes on and
// reports the ID as "".
TEST_F(CheckKeyListWindowTest, AnEmptyIdStringIsConfirmedFirstAndNamedInTheResult) {
    const auto file = dir / "reg.mdb";
    writeRegFile(file, {"AAAABBBB"}, "FullVersion");
    writeFile(dir / "keys.csv", "AAAA,BBBB\r\n");
    open(file, 1);
    FERF->EPersonalKey->clear();
    {
        ScriptedUi ui;
        ui.expectMessage(regfile::kCheckEmptyIdString, text::kWarningTitle, MsgIcon::Warning, MsgResult::No);
        FERF->GCheck->click();
        // Yes is the default button even though the test answers No.
        EXPECT_EQ(ui.calls()[0].message.defaultButton, MsgResult::Yes);
    }
    {
        ScriptedUi ui;
        ui.expectMessage(regfile::kCheckEmptyIdString, text::kWarningTitle, MsgIcon::Warning, MsgResult::Yes);
        ui.expectFileDialog(qpath(dir / "keys.csv"));
        // The file was written with "FullVersion", so the key hashed with an empty ID is not
        // found: 1 checked, 0 present, 1 missing.
        ui.expectMessage(QStringLiteral("ID string: \"\"\nKeys checked: 1\nIn the registration file: 0\nMissing: 1"
                                        "\n\nSave the missing keys as a key list?"),
                         regfile::kCheckTitle, MsgIcon::Warning, MsgResult::No);
        FERF->GCheck->click();
    }
}

TEST_F(CheckKeyListWindowTest, XOnItsProgressStopsTheCheckWithoutAResult) {
    const auto file = dir / "reg.mdb";
    writeRegFile(file, {"K1"}, "FullVersion");
    std::string keys;
    // 10,000 lines "K0" to "K9999", enough for the check to still be running when the queued click
    // is handled.
    for (int i = 0; i < 10000; ++i) keys.append(1, 'K').append(std::to_string(i)).append("\r\n");
    writeFile(dir / "keys.txt", keys);
    open(file, 1);
    FERF->EPersonalKey->setText(QStringLiteral("FullVersion"));
    ScriptedUi ui;
    // The zero-delay timer runs once the message loop turns during the check, pressing the
    // progress window's Button1. With Button1 as the context object, the timer is dropped if that
    // button is gone.
    ui.expectFileDialog(qpath(dir / "keys.txt")).then([] {
        QTimer::singleShot(0, FERF->CheckProgress->Button1, [] { FERF->CheckProgress->Button1->click(); });
    });
    // Yes confirms the cancel. While the question is up the progress window is still shown and
    // short of 10,000, so the stop comes mid-run.
    ui.expectMessage(regfile::kCancelCheck, regfile::kCheckTitle, MsgIcon::Warning, MsgResult::Yes).then([] {
        EXPECT_TRUE(FERF->CheckProgress->isVisible());
        EXPECT_EQ(FERF->CheckProgress->LCaption->text(), regfile::kCheckingCaption);
        EXPECT_LT(FERF->CheckProgress->P1->Position(), 10000.0);
    });
    FERF->GCheck->click();
    // No result message was scripted, so the cancelled check ends with the progress hidden and no
    // summary.
    EXPECT_FALSE(FERF->CheckProgress->isVisible());
}

}  // namespace
}  // namespace tolvane::test
