// Files written through the windows, read back by independent readers:
// mdbtools and mdb-reader.
#include <gtest/gtest.h>

#include "RegFileTestSupport.h"
#include "RegFileWindowSupport.h"
#include "regfile/gui/ERF.h"
#include "regfile/Messages.h"
#include "regfile/gui/NewRegFile.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

namespace text = regfile::text;

// The window-written file lives in `dir`, and the independent readers read it there.
class InteropTest : public RegFileWindowTest {
protected:
    TempDir dir;
};

// Messages and inputs are queued in the order the four clicks consume them: create, open reporting
// 1500, add EXTRA, delete KEY-7.
TEST_F(InteropTest, WindowWrittenFileReadsBackElsewhere) {
    setNumberedGrid(1500);
    // The blank in the name makes every shell command below rely on shellQuote.
    const auto file = dir / "interop file.mdb";
    {
        ScriptedUi ui;
        ui.expectMessage(text::kCreated, text::kCreatedTitle, MsgIcon::Information);
        ui.expectFileDialog(qpath(file));
        ui.expectMessage(text::openedMessage(1500), text::kRegFileTitle, MsgIcon::Information);
        ui.expectInput("EXTRA");
        ui.expectMessage(text::kKeyAdded, text::kAddTitle, MsgIcon::Information);
        ui.expectInput("KEY-7");
        ui.expectMessage(text::kKeyDeleted, text::kDeleteTitle, MsgIcon::Information);
        FNewRegFile->EFileName->setText(qpath(file));
        FNewRegFile->GGenClick();
        FERF->EPersonalKey->setText(QStringLiteral("FullVersion"));
        FERF->Button1Click();
        FERF->GAddClick();
        FERF->GDeleteClick();
    }
    // 1500 created + EXTRA − KEY-7 leaves 1500 rows.
    EXPECT_EQ(mdbCount(file), 1500);
    const auto digests = exportedDigests(file);
    ASSERT_EQ(digests.size(), 1500u);
    // The first exported digest is KEY-1's, the first key of the numbered grid, so mdbtools reads
    // rows in the order they were written.
    EXPECT_EQ(digests.front(), digestOf("KEY-1", "FullVersion"));
    EXPECT_EQ(std::count(digests.begin(), digests.end(), digestOf("KEY-7", "FullVersion")), 0);
    EXPECT_EQ(std::count(digests.begin(), digests.end(), digestOf("EXTRA", "FullVersion")), 1);

    const auto schema = runCommand("mdb-schema " + shellQuote(file.string()) + " access");
    // mdb-schema in its access form must show SerialHash as a text column of 255.
    EXPECT_NE(schema.out.find("[SerialHash]\t\t\tText (255)"), std::string::npos) << schema.out;

    // mdb-reader: stored row count and rows read agree.
    const auto script = sourceDir() / "tools" / "mdb-read.mjs";
    const auto r =
        runCommand("node " + shellQuote(script.string()) + " " + shellQuote(file.string()) + " Hash count");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1500 1500\n");
    const auto rows = runCommand("node " + shellQuote(script.string()) + " " + shellQuote(file.string()) + " Hash");
    // Each row line of mdb-read.mjs ends with the digest after a tab, so EXTRA's row is found
    // whole.
    EXPECT_NE(rows.out.find("\t" + digestOf("EXTRA", "FullVersion") + "\n"), std::string::npos);
}

}  // namespace
}  // namespace tolvane::test
