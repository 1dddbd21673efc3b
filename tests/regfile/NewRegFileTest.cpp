// The create/append window and its progress window, driven offscreen through
// the scripted UI, on real files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>

#include "RegFileTestSupport.h"
#include "RegFileWindowSupport.h"
#include "regfile/DM.h"
#include "regfile/gui/GenerateProgress.h"
#include "regfile/Messages.h"
#include "regfile/gui/NewRegFile.h"
#include "regfile/TemplateFile.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

namespace text = regfile::text;

// Counts the progress window's appearances and, when asked, presses its "x"
// as soon as the window is up: the press is handled the next time the
// message loop runs.
class ProgressWatch : public QObject {
public:
    // The filter is installed on FProgress for this object's lifetime and removed in the
    // destructor.
    explicit ProgressWatch(bool pressX = false) : pressX_(pressX) { FProgress->installEventFilter(this); }
    ~ProgressWatch() override { FProgress->removeEventFilter(this); }
    int shown = 0;

protected:
    // Returns false, so the Show event still reaches the progress window.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            ++shown;
            // The zero-delay timer queues the click for the next turn of the message loop, once
            // the run has started. With Button1 as the context object, the timer is dropped if the
            // button is destroyed first.
            if (pressX_) QTimer::singleShot(0, FProgress->Button1, [] { FProgress->Button1->click(); });
        }
        return false;
    }

private:
    bool pressX_;
};

// generate() and append() fill the file and ID fields, then start create or append the way the
// buttons do.
class NewRegFileTest : public RegFileWindowTest {
protected:
    void generate(const std::filesystem::path& file, const QString& id = QStringLiteral("FullVersion")) {
        FNewRegFile->EFileName->setText(qpath(file));
        FNewRegFile->EIDString->setText(id);
        FNewRegFile->GGenClick();
    }
    void append(const std::filesystem::path& file, const QString& id = QStringLiteral("FullVersion")) {
        FNewRegFile->EFileName->setText(qpath(file));
        FNewRegFile->EIDString->setText(id);
        FNewRegFile->GUpdClick();
    }
    // After any run the C2 connection is closed, the progress window is hidden and the create
    // window takes input again.
    void expectRunEnded() {
        EXPECT_FALSE(DM1->C2.connected());
        EXPECT_FALSE(FProgress->isVisible());
        EXPECT_TRUE(FNewRegFile->isEnabled());
    }
    TempDir dir;
};

// With no rows setGrid still builds one key column and only the header row, so create writes an
// empty file. Append reports success without opening the target.
TEST_F(NewRegFileTest, HeaderOnlyGridCreatesTheEmptyTemplateAndAppendsNothing) {
    setGrid({});
    const auto file = dir / "empty.mdb";
    {
        ScriptedUi ui;
        ui.expectMessage(text::kCreated, text::kCreatedTitle, MsgIcon::Information);
        generate(file);
    }
    EXPECT_EQ(mdbCount(file), 0);
    // Even a file that is no registration file: no statement runs.
    writeFile(dir / "notes.txt", "hello");
    {
        ScriptedUi ui;
        ui.expectMessage(text::kUpdated, text::kUpdatedTitle, MsgIcon::Information);
        append(dir / "notes.txt");
    }
    EXPECT_EQ(readFile(dir / "notes.txt"), "hello");
    expectRunEnded();
}

// The first and third rows are the same. Both become "ABC12" hashed with the trimmed ID, so
// duplicates are written in grid order.
TEST_F(NewRegFileTest, CreateTrimsTheIdStringKeepsDuplicatesAndAppendDoubles) {
    // Markup is stripped and the key columns joined with nothing between them.
    setGrid({{"AB<b>C</b>", "12"}, {"X", ""}, {"AB<b>C</b>", "12"}});
    const auto file = dir / "keys.mdb";
    const auto a = digestOf("ABC12", "FullVersion"), x = digestOf("X", "FullVersion");
    {
        ScriptedUi ui;
        ui.expectMessage(text::kCreated, text::kCreatedTitle, MsgIcon::Information);
        // Blanks and a tab around the ID are trimmed, so the digests match plain "FullVersion".
        generate(file, QStringLiteral(" \tFullVersion  "));
    }
    expectRunEnded();
    EXPECT_EQ(exportedDigests(file), (std::vector<std::string>{a, x, a}));
    {
        ScriptedUi ui;
        ui.expectMessage(text::kUpdated, text::kUpdatedTitle, MsgIcon::Information);
        // The trailing newline is trimmed too. All three rows are appended again, giving six.
        append(file, QStringLiteral("FullVersion\n"));
    }
    expectRunEnded();
    EXPECT_EQ(exportedDigests(file), (std::vector<std::string>{a, x, a, a, x, a}));
}

// An ID of only blanks counts as empty. Create warns, and Yes hashes each key alone.
TEST_F(NewRegFileTest, EmptyIdStringWarnsInCreateOnlyAndHashesTheKeysAlone) {
    setGrid({{"K1"}, {"K2"}});
    const auto file = dir / "old-style.mdb";
    {
        ScriptedUi ui;
        ui.expectMessage(text::kEmptyIdString, text::kWarningTitle, MsgIcon::Warning, MsgResult::Yes);
        ui.expectMessage(text::kCreated, text::kCreatedTitle, MsgIcon::Information);
        generate(file, QStringLiteral("   "));
    }
    EXPECT_EQ(exportedDigests(file), (std::vector<std::string>{digestOf("K1", ""), digestOf("K2", "")}));
    {
        ScriptedUi ui;
        ui.expectMessage(text::kUpdated, text::kUpdatedTitle, MsgIcon::Information);
        // Append with an empty ID shows no warning and adds both rows: 2 + 2 = 4.
        append(file, QString());
    }
    EXPECT_EQ(exportedDigests(file).size(), 4u);
    // No to the warning: nothing is written.
    {
        ScriptedUi ui;
        ui.expectMessage(text::kEmptyIdString, text::kWarningTitle, MsgIcon::Warning, MsgResult::No);
        // No to the warning writes nothing, not even the file.
        generate(dir / "never.mdb", QString());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "never.mdb"));
}

// generate("") and generate("ab") both get the choose-file-name error. append("") gets the
// disk-write warning instead. The progress window never appears for any of them.
TEST_F(NewRegFileTest, EmptyFileFieldIsRefusedInBothModes) {
    setGrid({{"K1"}});
    ProgressWatch watch;
    ScriptedUi ui;
    ui.expectMessage(text::kChooseFileName, text::kErrorTitle, MsgIcon::Error);
    ui.expectMessage(text::kChooseFileName, text::kErrorTitle, MsgIcon::Error);
    ui.expectMessage(text::kDiskWriteError, text::kWriteErrorTitle, MsgIcon::Warning);
    generate("");
    generate("ab");
    append("");
    EXPECT_EQ(watch.shown, 0);
}

// The old file survives both an overwrite No and an overwrite Yes followed by a No to the empty-ID
// warning. Only Yes to both replaces it.
TEST_F(NewRegFileTest, OverwriteDeclinedOrIdWarningDeclinedLeavesTheOldFile) {
    setGrid({{"K1"}});
    const auto file = dir / "existing.mdb";
    writeFile(file, "precious");
    const QString question = qpath(file) + text::kOverwriteSuffix;
    {
        ScriptedUi ui;
        ui.expectMessage(question, text::kOverwriteTitle, MsgIcon::Warning, MsgResult::No);
        generate(file);
    }
    EXPECT_EQ(readFile(file), "precious");
    {
        ScriptedUi ui;
        ui.expectMessage(question, text::kOverwriteTitle, MsgIcon::Warning, MsgResult::Yes);
        ui.expectMessage(text::kEmptyIdString, text::kWarningTitle, MsgIcon::Warning, MsgResult::No);
        generate(file, QString());
    }
    EXPECT_EQ(readFile(file), "precious");
    {
        ScriptedUi ui;
        ui.expectMessage(question, text::kOverwriteTitle, MsgIcon::Warning, MsgResult::Yes);
        ui.expectMessage(text::kCreated, text::kCreatedTitle, MsgIcon::Information);
        generate(file);
    }
    // The replaced file holds just the one grid row.
    EXPECT_EQ(hashRowCount(file), 1);
}

// ImmutableFile sets the immutable flag, so after the overwrite is accepted the old file cannot be
// removed and the run stops with kCannotRewrite.
TEST_F(NewRegFileTest, OverwriteAcceptedButFileCannotGo) {
    setGrid({{"K1"}});
    const auto file = dir / "pinned.mdb";
    writeFile(file, "precious");
    ImmutableFile pin(file);
    ScriptedUi ui;
    ui.expectMessage(qpath(file) + text::kOverwriteSuffix, text::kOverwriteTitle, MsgIcon::Warning, MsgResult::Yes);
    ui.expectMessage(text::kCannotRewrite, text::kErrorTitle, MsgIcon::Error);
    generate(file);
}

// The cancel question first comes when the progress position is at 1000. Yes keeps exactly rows
// KEY-1 to KEY-1000 of 2500.
TEST_F(NewRegFileTest, CancelAtTheFirstChanceKeepsExactlyTheFirstThousandRows) {
    setNumberedGrid(2500);
    const auto file = dir / "cancelled.mdb";
    {
        ProgressWatch watch(/*pressX=*/true);
        ScriptedUi ui;
        ui.expectMessage(text::kCancelCreate, text::kCancelCreateTitle, MsgIcon::Warning, MsgResult::Yes)
            .then([] { EXPECT_DOUBLE_EQ(FProgress->P1->Position(), 1000.0); });
        generate(file);
        EXPECT_EQ(watch.shown, 1);
    }
    expectRunEnded();
    EXPECT_EQ(mdbCount(file), 1000);
    const auto digests = exportedDigests(file);
    ASSERT_EQ(digests.size(), 1000u);
    EXPECT_EQ(digests.back(), digestOf("KEY-1000", "FullVersion"));

    // Append: No continues with the next row and writes everything.
    {
        ProgressWatch watch(/*pressX=*/true);
        ScriptedUi ui;
        // No to the cancel goes on to the end: 1000 + 2500 = 3500 rows. The pause flag is clear
        // again and the bar's maximum equals the grid's 2500 rows.
        ui.expectMessage(text::kCancelAppend, text::kCancelAppendTitle, MsgIcon::Warning, MsgResult::No);
        ui.expectMessage(text::kUpdated, text::kUpdatedTitle, MsgIcon::Information);
        append(file);
    }
    expectRunEnded();
    EXPECT_FALSE(FProgress->pause);
    EXPECT_EQ(mdbCount(file), 3500);
    EXPECT_DOUBLE_EQ(FProgress->P1->Max(), 2500.0);
}

// A valid empty template is pinned read-only. Append refuses it with the disk-write warning before
// the progress window shows, and the bytes stay the same.
TEST_F(NewRegFileTest, ReadOnlyFileIsRefusedBeforeAnythingIsWritten) {
    setGrid({{"K1"}});
    const auto file = dir / "locked.mdb";
    regfile::writeTemplate(qpath(file));
    const std::string before = readFile(file);
    {
        ImmutableFile pin(file);
        ProgressWatch watch;
        ScriptedUi ui;
        ui.expectMessage(text::kDiskWriteError, text::kWriteErrorTitle, MsgIcon::Warning);
        append(file);
        EXPECT_EQ(watch.shown, 0);
    }
    EXPECT_EQ(readFile(file), before);
    // A missing file is refused the same way and is not created by the test.
    ScriptedUi ui;
    ui.expectMessage(text::kDiskWriteError, text::kWriteErrorTitle, MsgIcon::Warning);
    // A missing target gets the same warning, and the file is not created.
    append(dir / "missing.mdb");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.mdb"));
}

// Each failure ends the run with one message whose title names the kind of failure, and then
// leaves the windows as after a normal run.
TEST_F(NewRegFileTest, ErrorsEndTheRunWithTheirOwnMessage) {
    setGrid({{"K1"}, {"K2"}});
    // Append to something that is no registration file: "Exception".
    writeFile(dir / "notes.txt", std::string(10000, 'n'));
    {
        ScriptedUi ui;
        ui.expectAnyMessage();
        append(dir / "notes.txt");
        ASSERT_EQ(ui.calls().size(), 1u);
        EXPECT_EQ(ui.calls()[0].message.title.toStdString(), "Exception");
        EXPECT_EQ(ui.calls()[0].message.icon, MsgIcon::Error);
        EXPECT_FALSE(ui.calls()[0].message.text.isEmpty());
    }
    expectRunEnded();
    EXPECT_EQ(readFile(dir / "notes.txt"), std::string(10000, 'n'));
    // Create into a folder that does not exist: "Error".
    {
        ScriptedUi ui;
        ui.expectAnyMessage();
        generate(dir / "no such folder" / "r.mdb");
        ASSERT_EQ(ui.calls().size(), 1u);
        EXPECT_EQ(ui.calls()[0].message.title.toStdString(), "Error");
        EXPECT_EQ(ui.calls()[0].message.icon, MsgIcon::Error);
    }
    expectRunEnded();
}

// Only the mode's button is visible, and it is the default. Return in the ID field presses it, and
// the refusal for the empty file field shows which one ran.
TEST_F(NewRegFileTest, ReturnStartsTheModesButton) {
    setGrid({{"K1"}});
    const struct {
        bool append;
        QString refusal, title;
        MsgIcon icon;
    } modes[] = {
        {false, text::kChooseFileName, text::kErrorTitle, MsgIcon::Error},
        {true, text::kDiskWriteError, text::kWriteErrorTitle, MsgIcon::Warning},
    };
    for (const auto& mode : modes) {
        FNewRegFile->GGen->setVisible(!mode.append);
        FNewRegFile->GUpd->setVisible(mode.append);
        FNewRegFile->show();
        EXPECT_EQ(FNewRegFile->GUpd->isDefault(), mode.append);
        EXPECT_EQ(FNewRegFile->GGen->isDefault(), !mode.append);
        ScriptedUi ui;
        ui.expectMessage(mode.refusal, mode.title, mode.icon);  // the empty file field
        QTest::keyClick(FNewRegFile->EIDString, Qt::Key_Return);
        FNewRegFile->hide();
    }
    // Restores the create-mode layout: GGen shown, GUpd hidden.
    FNewRegFile->GGen->setVisible(true);
    FNewRegFile->GUpd->setVisible(false);
}

// The first save dialog returns a path with a blank in it. The second returns "", which counts as
// cancelled and leaves the field as it was.
TEST_F(NewRegFileTest, SaveDialogFillsTheFileField) {
    ScriptedUi ui;
    ui.expectFileDialog("/tmp/chosen file.mdb");
    ui.expectFileDialog("");
    FNewRegFile->EFileNameButtonClick();
    FNewRegFile->EFileNameButtonClick();  // cancelled: the field keeps its text
    EXPECT_EQ(FNewRegFile->EFileName->text().toStdString(), "/tmp/chosen file.mdb");
    EXPECT_TRUE(FNewRegFile->EFileName->isReadOnly());
    const auto& d = ui.calls()[0].dialog;
    EXPECT_EQ(d.mode, platform::FileDialog::Mode::Save);
    EXPECT_EQ(d.title.toStdString(), "Select a filename");
    EXPECT_EQ(d.filter.toStdString(), "Any file (*.*)|*.*");
    EXPECT_TRUE(d.pathMustExist);
    EXPECT_FALSE(d.overwritePrompt);
    EXPECT_TRUE(d.defaultExt.isEmpty());
}

}  // namespace
}  // namespace tolvane::test
