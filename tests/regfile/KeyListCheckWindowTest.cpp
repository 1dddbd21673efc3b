// "Check key list..." of the entry editing window.
#include <gtest/gtest.h>

#include "RegFileTestSupport.h"
#include "RegFileWindowSupport.h"
#include "keylist/Import.h"
#include "regfile/gui/ERF.h"
#include "regfile/KeyListCheckFlow.h"
#include "regfile/Messages.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

namespace text = regfile::text;

class CheckKeyListWindowTest : public RegFileWindowTest {
protected:
    void open(const std::filesystem::path& file, long long count) {
        ScriptedUi ui;
        ui.expectFileDialog(qpath(file));
        ui.expectMessage(text::openedMessage(count), text::kRegFileTitle, MsgIcon::Information);
        FERF->Button1Click();
    }
    TempDir dir;
};

TEST_F(CheckKeyListWindowTest, ReportsCountsAndSavesTheMissingKeys) {
    const auto file = dir / "reg.mdb";
    writeRegFile(file, {"AAAABBBB", "CCCCDDDD"}, "FullVersion");
    writeFile(dir / "keys.csv", "AAAA,BBBB\r\nEEEE,FFFF\r\nCCCC,DDDD\r\nGGGG,HHHH  \r\n");
    FERF->GAdd->setEnabled(false);
    FERF->GDelete->setEnabled(false);
    FERF->GCheck->setEnabled(false);
    open(file, 2);
    EXPECT_TRUE(FERF->GCheck->isEnabled());
    FERF->EPersonalKey->setText(QStringLiteral("FullVersion"));
    {
        ScriptedUi ui;
        ui.expectFileDialog(qpath(dir / "keys.csv"));
        ui.expectMessage(QStringLiteral("Keys checked: 4\nIn the registration file: 2\nMissing: 2\n\nSave the missing keys as a key list?"),
                         regfile::kCheckTitle, MsgIcon::Warning, MsgResult::Yes);
        ui.expectFileDialog(qpath(dir / "missing.txt"));
        FERF->GCheck->click();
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
        ui.expectMessage(QStringLiteral("Keys checked: 1\nIn the registration file: 1\nMissing: 0"), regfile::kCheckTitle,
                         MsgIcon::Information);
        FERF->GCheck->click();
    }
    // A key list that does not load: the import's message.
    {
        ScriptedUi ui;
        ui.expectFileDialog(qpath(dir / "none.csv"));
        ui.expectMessage(QString::fromUtf8(keylist::kImportErrorText), QString::fromUtf8(keylist::kImportErrorTitle),
                         MsgIcon::Error);
        FERF->GCheck->click();
    }
    // A failed open disables the check with add and delete.
    {
        ScriptedUi ui;
        ui.expectFileDialog(qpath(dir / "keys.csv"));
        ui.expectMessage(text::kNotRegFile, text::kRegFileTitle, MsgIcon::Error);
        FERF->Button1Click();
    }
    EXPECT_FALSE(FERF->GCheck->isEnabled());
}

}  // namespace
}  // namespace tolvane::test
