// The file checksum window on the offscreen platform, its dialogs answered
// by the scripted UI.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "DigestTestSupport.h"
#include "digest/gui/Checksum.h"
#include "digest/sha2.h"
#include "platform/Error.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

const QString kEmptyDigest = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
const QString kAbcDigest = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The next widget that Tab reaches (the memo's viewport and scroll bars are
// in the focus chain too, but take no focus).
QWidget* nextTabStop(QWidget* from) {
    QWidget* w = from->nextInFocusChain();
    while (w != from && !(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
    return w;
}

class ChecksumWindow : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(dir / "empty.reg", "");
        writeFile(dir / "abc.reg", "abc");
    }
    TempDir dir;
    ScriptedUi ui;
    TFChecksum window;
};

TEST_F(ChecksumWindow, ShowsTheWindowAsLaidOut) {
    EXPECT_EQ(window.windowTitle(), "File checksum calculator");
    EXPECT_EQ(window.size(), QSize(414, 134));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());  // not resizable
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window.font().family(), "Tahoma");
    EXPECT_EQ(window.font().pointSize(), 8);

    EXPECT_EQ(window.LTitle->text(), "File checksum calculator");
    EXPECT_TRUE(window.LTitle->font().bold());
    EXPECT_EQ(window.LTitle->font().family(), "Segoe UI");
    EXPECT_EQ(window.LTitle->font().pointSize(), 9);
    EXPECT_EQ(window.LSubtitle->text(), "Calculate file checksum of your registration file (SHA-256)");
    EXPECT_EQ(window.AdvGlowButton4->text(), "Open...");
    EXPECT_EQ(window.LFileName->text(), "");
    EXPECT_EQ(window.Memo1->toPlainText(), "");
    EXPECT_FALSE(window.Memo1->isReadOnly());
    EXPECT_EQ(window.LFileName->textFormat(), Qt::PlainText);
    EXPECT_FALSE(window.LFileName->wordWrap());

    EXPECT_EQ(window.O1.mode, platform::FileDialog::Mode::Open);
    EXPECT_EQ(window.O1.filter, "All files (*.*)|*.*");
    EXPECT_EQ(window.O1.defaultExt, "*.*");
    EXPECT_EQ(window.O1.title, "");

    EXPECT_EQ(nextTabStop(window.Memo1), window.AdvGlowButton4);
}

// The label keeps its width whatever the path's length; the path is cut, not
// wrapped or elided.
TEST_F(ChecksumWindow, LongPathKeepsTheLabelsWidth) {
    const int width = window.LFileName->width();
    const QString longName = QString(300, QLatin1Char('x'));
    ui.expectFileDialog(q(dir.path()) + "/" + longName);
    EXPECT_THROW(window.Button1Click(), Error);
    EXPECT_EQ(window.LFileName->width(), width);
    EXPECT_EQ(window.LFileName->text(), q(dir.path()) + "/" + longName);
}

TEST_F(ChecksumWindow, OpenShowsPathAndDigestAndKeepsThemBetweenShowings) {
    ui.expectFileDialog(q(dir / "empty.reg"));
    window.AdvGlowButton4->click();
    EXPECT_EQ(window.LFileName->text(), q(dir / "empty.reg"));
    EXPECT_EQ(window.Memo1->toPlainText(), kEmptyDigest);

    // A second file replaces the whole text; the dialog starts from the last file.
    ui.expectFileDialog(q(dir / "abc.reg"));
    window.Button1Click();
    EXPECT_EQ(window.Memo1->toPlainText(), kAbcDigest);
    EXPECT_EQ(window.Memo1->document()->blockCount(), 1);
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[1].dialog.fileName, q(dir / "empty.reg"));

    window.show();
    window.hide();
    window.show();
    EXPECT_EQ(window.LFileName->text(), q(dir / "abc.reg"));
    EXPECT_EQ(window.Memo1->toPlainText(), kAbcDigest);
    window.hide();
}

TEST_F(ChecksumWindow, CancelChangesNothing) {
    ui.expectFileDialog(q(dir / "abc.reg"));
    window.Button1Click();
    ui.expectFileDialog(QString());
    window.Button1Click();
    EXPECT_EQ(window.LFileName->text(), q(dir / "abc.reg"));
    EXPECT_EQ(window.Memo1->toPlainText(), kAbcDigest);
}

// The window does not catch the open error: it reaches the application's
// error display with the new path already on show and the old digest kept.
TEST_F(ChecksumWindow, OpenErrorEscapesWithThePathShownAndTheDigestKept) {
    ui.expectFileDialog(q(dir / "abc.reg"));
    window.Button1Click();
    const QString missing = q(dir / "gone.reg");
    ui.expectFileDialog(missing);
    try {
        // Through the button, as the user does: the error passes out of Qt's
        // signal delivery towards the application's event handler.
        window.AdvGlowButton4->click();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing.toStdString() + "\". No such file or directory");
    }
    EXPECT_EQ(window.LFileName->text(), missing);
    EXPECT_EQ(window.Memo1->toPlainText(), kAbcDigest);

    // Still usable afterwards.
    ui.expectFileDialog(q(dir / "empty.reg"));
    window.Button1Click();
    EXPECT_EQ(window.Memo1->toPlainText(), kEmptyDigest);
}

}  // namespace
}  // namespace tolvane::test
