// The entry editing window, driven offscreen through the scripted UI.
#include <gtest/gtest.h>

#include "RegFileTestSupport.h"
#include "RegFileWindowSupport.h"
#include "platform/Error.h"
#include "regfile/gui/ERF.h"
#include "regfile/Messages.h"
#include "regfile/gui/NewRegFile.h"
#include "regfile/TemplateFile.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

namespace text = regfile::text;

// Each helper builds its own ScriptedUi for a single click of a FERF button, so the dialog answers
// and messages it queues apply only to that click; `dir` holds every file a test writes.
class ERFTest : public RegFileWindowTest {
protected:
    // Opens `file` through "Open..." expecting the count message.
    void openWithCount(const std::filesystem::path& file, long long count) {
        ScriptedUi ui;
        ui.expectFileDialog(qpath(file));
        ui.expectMessage(text::openedMessage(count), text::kRegFileTitle, MsgIcon::Information);
        FERF->Button1Click();
    }
    // Queues `key` as the typed answer and the expected reply. Afterwards the first recorded call
    // must be the add prompt, with the add title, the key prompt and nothing filled in.
    void add(const QString& key, const QString& answer, const QString& title, MsgIcon icon) {
        ScriptedUi ui;
        ui.expectInput(key);
        ui.expectMessage(answer, title, icon);
        FERF->GAddClick();
        EXPECT_EQ(ui.calls()[0].title, text::kAddTitle);
        EXPECT_EQ(ui.calls()[0].prompt, text::kKeyPrompt);
        EXPECT_TRUE(ui.calls()[0].initial.isEmpty());
    }
    // Like add, but only the title of the input box is checked.
    void remove(const QString& key, const QString& answer, const QString& title, MsgIcon icon) {
        ScriptedUi ui;
        ui.expectInput(key);
        ui.expectMessage(answer, title, icon);
        FERF->GDeleteClick();
        EXPECT_EQ(ui.calls()[0].title, text::kDeleteTitle);
    }
    // Add and delete are enabled and disabled together, so the returned state stands for both.
    bool editing() const {
        EXPECT_EQ(FERF->GAdd->isEnabled(), FERF->GDelete->isEnabled());
        return FERF->GAdd->isEnabled();
    }
    // A template file with no entries, so opening it reports a count of 0.
    std::filesystem::path freshFile(const std::string& name) {
        const auto file = dir / name;
        regfile::writeTemplate(qpath(file));
        return file;
    }
    TempDir dir;
};

// A template opens with 0 entries and turns editing on. A text file and an Access fixture are then
// both refused as not a registration file, and editing turns off again.
TEST_F(ERFTest, OpenCountsEntriesAndAFailedOpenDisablesEditingAgain) {
    TOLVANE_NEED_JET_FIXTURE("access-empty-2000.mdb");
    const auto file = freshFile("fresh.mdb");
    openWithCount(file, 0);
    EXPECT_TRUE(editing());
    EXPECT_EQ(FERF->Edit1->text(), qpath(file));

    // A plain text file with no database in it.
    writeFile(dir / "plain.txt", std::string(9000, 'p'));
    for (const auto& bad : {dir / "plain.txt", jetFixture("access-empty-2000.mdb")}) {
        ScriptedUi ui;
        ui.expectFileDialog(qpath(bad));
        ui.expectMessage(text::kNotRegFile, text::kRegFileTitle, MsgIcon::Error);
        FERF->Button1Click();
        EXPECT_FALSE(editing()) << bad;
        // A refused open still leaves its path in Edit1, so the next check expects the fixture's
        // path rather than the template's.
        EXPECT_EQ(FERF->Edit1->text(), qpath(bad));  // the field keeps the chosen path
    }
    // A cancelled dialog changes nothing.
    ScriptedUi ui;
    // An empty dialog answer stands for Cancel, and no message is queued for it.
    ui.expectFileDialog("");
    FERF->Button1Click();
    EXPECT_EQ(FERF->Edit1->text(), qpath(jetFixture("access-empty-2000.mdb")));
    // The cancelled call is the only call of this ScriptedUi, so its dialog carries the title and
    // filter of "Open...".
    const auto& d = ui.calls()[0].dialog;
    EXPECT_EQ(d.title.toStdString(), "Open encrypted registration file");
    EXPECT_EQ(d.filter.toStdString(), "All files (*.*)|*.*");
}

TEST_F(ERFTest, AddTwiceThenDeleteTwice) {
    const auto file = freshFile("keys.mdb");
    openWithCount(file, 0);
    // EPersonalKey holds the ID string that is hashed with each typed key.
    FERF->EPersonalKey->setText(QStringLiteral("FullVersion"));
    // The second add of the same text, blank included, is refused as already there.
    add(" KEY-1", text::kKeyAdded, text::kAddTitle, MsgIcon::Information);
    add(" KEY-1", text::kKeyExists, text::kAddTitle, MsgIcon::Error);
    // The key is hashed with its blank, exactly as typed.
    EXPECT_EQ(exportedDigests(file), std::vector<std::string>{digestOf(" KEY-1", "FullVersion")});
    // Without the leading blank the digest differs, so this delete finds nothing; the next one,
    // typed exactly, removes the row.
    remove("KEY-1", text::kKeyNotFound, text::kDeleteTitle, MsgIcon::Error);
    remove(" KEY-1", text::kKeyDeleted, text::kDeleteTitle, MsgIcon::Information);
    remove(" KEY-1", text::kKeyNotFound, text::kDeleteTitle, MsgIcon::Error);
    EXPECT_EQ(mdbCount(file), 0);
    // After all the edits no descriptor on the file stays open.
    EXPECT_EQ(openDescriptorsOn(file), 0);
}

// The grid holds DUP twice, so the file gets two rows with one digest. Each delete removes one
// row, an add in between still finds DUP, and a third delete finds none.
TEST_F(ERFTest, DigestPresentTwiceNeedsTwoDeletes) {
    setGrid({{"DUP"}, {"OTHER"}, {"DUP"}});
    const auto file = dir / "dups.mdb";
    {
        ScriptedUi ui;
        ui.expectMessage(text::kCreated, text::kCreatedTitle, MsgIcon::Information);
        FNewRegFile->EFileName->setText(qpath(file));
        FNewRegFile->GGenClick();
    }
    // 3 because the repeated DUP is written as a second row.
    openWithCount(file, 3);
    FERF->EPersonalKey->setText(QStringLiteral("FullVersion"));
    remove("DUP", text::kKeyDeleted, text::kDeleteTitle, MsgIcon::Information);
    add("DUP", text::kKeyExists, text::kAddTitle, MsgIcon::Error);  // still present
    remove("DUP", text::kKeyDeleted, text::kDeleteTitle, MsgIcon::Information);
    remove("DUP", text::kKeyNotFound, text::kDeleteTitle, MsgIcon::Error);
    EXPECT_EQ(exportedDigests(file), std::vector<std::string>{digestOf("OTHER", "FullVersion")});
}

// Create is given "FullVersion " with a trailing blank, and the editor finds K only under
// "FullVersion", so create dropped the blank. The editor keeps its own blank, so "FullVersion "
// finds nothing.
TEST_F(ERFTest, IdStringIsTakenUntrimmedUnlikeCreate) {
    setGrid({{"K"}});
    const auto withId = dir / "with-id.mdb", withoutId = dir / "without-id.mdb";
    {
        ScriptedUi ui;
        ui.expectMessage(text::kCreated, text::kCreatedTitle, MsgIcon::Information);
        // The second create has an empty ID string and asks first; Yes lets it write.
        ui.expectMessage(text::kEmptyIdString, text::kWarningTitle, MsgIcon::Warning, MsgResult::Yes);
        ui.expectMessage(text::kCreated, text::kCreatedTitle, MsgIcon::Information);
        FNewRegFile->EFileName->setText(qpath(withId));
        FNewRegFile->EIDString->setText(QStringLiteral("FullVersion "));
        FNewRegFile->GGenClick();
        FNewRegFile->EFileName->setText(qpath(withoutId));
        FNewRegFile->EIDString->setText(QString());
        FNewRegFile->GGenClick();
    }
    openWithCount(withId, 1);
    FERF->EPersonalKey->setText(QStringLiteral("FullVersion "));
    remove("K", text::kKeyNotFound, text::kDeleteTitle, MsgIcon::Error);
    // An empty ID string also misses the digests stored under "FullVersion".
    FERF->EPersonalKey->setText(QString());
    remove("K", text::kKeyNotFound, text::kDeleteTitle, MsgIcon::Error);
    FERF->EPersonalKey->setText(QStringLiteral("FullVersion"));
    add("K", text::kKeyExists, text::kAddTitle, MsgIcon::Error);

    openWithCount(withoutId, 1);
    FERF->EPersonalKey->setText(QString());
    // The file created with an empty ID matches K under an empty ID string in the editor.
    add("K", text::kKeyExists, text::kAddTitle, MsgIcon::Error);
}

TEST_F(ERFTest, CancelledOrEmptyInputDoesNothing) {
    const auto file = freshFile("quiet.mdb");
    openWithCount(file, 0);
    const std::string before = readFile(file);
    ScriptedUi ui;
    // Each click takes the next queued input in order: an empty answer, or one queued with false.
    // No message is queued, and the file must stay byte for byte the same.
    ui.expectInput("", false);
    ui.expectInput("");
    ui.expectInput("typed", false);
    ui.expectInput("");
    FERF->GAddClick();
    FERF->GAddClick();
    FERF->GDeleteClick();
    FERF->GDeleteClick();
    EXPECT_EQ(readFile(file), before);
}

TEST_F(ERFTest, ReadOnlyFileIsRefusedWithEachOperationsTitle) {
    const auto file = freshFile("locked.mdb");
    openWithCount(file, 0);
    const std::string before = readFile(file);
    {
        // While the pin lasts the file cannot be written. Both operations refuse with the same
        // text, but each under its own title.
        ImmutableFile pin(file);
        add("KEY", text::kCannotWrite, text::kWriteErrorTitle, MsgIcon::Warning);
        remove("KEY", text::kCannotWrite, text::kDeleteErrorTitle, MsgIcon::Warning);
    }
    EXPECT_EQ(readFile(file), before);
    // The refusal leaves editing on, so the file can be edited once it is writable again.
    EXPECT_TRUE(editing());
}

TEST_F(ERFTest, DatabaseErrorAfterTheTestEscapesWithTheTableReleased) {
    const auto file = freshFile("replaced.mdb");
    openWithCount(file, 0);
    // 20000 bytes of 'r' replace the opened file after the open succeeded.
    writeFile(file, std::string(20000, 'r'));  // writable, but no longer a registration file
    ScriptedUi ui;
    ui.expectInput("KEY");
    // The database error is not turned into a message; it leaves GAddClick as an Error, with no
    // descriptor on the file left open.
    EXPECT_THROW(FERF->GAddClick(), Error);
    EXPECT_EQ(openDescriptorsOn(file), 0);
    EXPECT_TRUE(editing());
    EXPECT_EQ(FERF->Edit1->text(), qpath(file));
}

TEST_F(ERFTest, PathOutsideTheAnsiCodePageWorks) {
    // Cyrillic and CJK characters in the name; open, add and delete all work through it.
    const auto file = freshFile("ключи 鍵.mdb");
    openWithCount(file, 0);
    add("KEY", text::kKeyAdded, text::kAddTitle, MsgIcon::Information);
    remove("KEY", text::kKeyDeleted, text::kDeleteTitle, MsgIcon::Information);
}

}  // namespace
}  // namespace tolvane::test
