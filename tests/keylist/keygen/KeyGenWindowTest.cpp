// The key generator window, driven offscreen through the scripted UI.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>
#include <set>

#include "keylist/gui/KeyGen.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/gui/ProgressWindow.h"
#include "support/ScriptedUi.h"

namespace tolvane::test {
namespace {

// The title every message box of the window is expected to carry.
const QString kTitle = QStringLiteral("Generate keys");

// The key texts of the main grid, groups written together.
std::set<QString> gridKeys() {
    // Keys are read from row 1 down, each row's groups joined by RowText; as a set, a repeated key
    // would lower the count.
    const auto& grid = keylist::mainKeyGrid();
    std::set<QString> keys;
    for (int r = 1; r < grid.RowCount(); ++r) keys.insert(grid.RowText(r));
    return keys;
}

// Each test starts from the start-up grid, which holds no keys.
class KeyGenWindow : public ::testing::Test {
protected:
    // mainKeyGrid is shared by all tests, so each one starts by putting back a fresh grid.
    void SetUp() override { keylist::mainKeyGrid() = keylist::KeyGrid(); }
};

TEST_F(KeyGenWindow, StartsWithTheDefaultsAndFillsTheGridOnGenerate) {
    TFKeyGen w;
    EXPECT_EQ(w.ECount->minimum(), 1);
    EXPECT_EQ(w.ECount->maximum(), 10'000'000);
    EXPECT_EQ(w.EGroups->value(), 3);
    EXPECT_EQ(w.EGroups->maximum(), 8);
    EXPECT_EQ(w.ELength->value(), 5);
    EXPECT_EQ(w.ELength->maximum(), 16);
    EXPECT_EQ(w.EAlphabet->text(), QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ23456789"));
    EXPECT_TRUE(w.EAvoidFile->text().isEmpty());
    EXPECT_EQ(w.EIDString->text(), QStringLiteral("FullVersion"));

    // 250 keys of 2 groups must make 3 columns, the first being the number column, and 251 rows.
    w.ECount->setValue(250);
    w.EGroups->setValue(2);
    QSignalSpy accepted(&w, &QDialog::accepted);
    // Generation finishes inside the click, so accepted is already counted when it returns.
    w.GGen->click();
    EXPECT_EQ(accepted.count(), 1);
    const auto& grid = keylist::mainKeyGrid();
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 251);
    EXPECT_EQ(gridKeys().size(), 250u);
    // Each group cell holds its 5 characters plus the centring suffix.
    EXPECT_EQ(grid.Cell(2, 250).size(), 5 + keylist::centringSuffix().size());
    // After a run the progress is hidden and the button usable again.
    EXPECT_FALSE(w.Progress->isVisible());
    EXPECT_TRUE(w.GGen->isEnabled());
}

TEST_F(KeyGenWindow, RefusalsAreMessagesAndLeaveTheGridAlone) {
    TFKeyGen w;
    // The grid gets 20 keys first, so each refusal is checked against keys already there.
    w.ECount->setValue(20);
    w.GGen->click();
    const std::set<QString> before = gridKeys();

    // "AB" with one group of 3 characters allows 2 x 2 x 2 = 8 keys, fewer than the 9 asked; a
    // character outside printable ASCII is refused whichever it is.
    const struct {
        const char* alphabet;
        int count, groups, length;
        QString message;
    } cases[] = {
        {"AB-", 20, 3, 5,
         QStringLiteral("The alphabet cannot hold \"-\": a key list keeps no , ; # | @ * - + & \" < or > in a key.")},
        {"AB", 9, 1, 3,
         QStringLiteral("Keys of 3 characters over an alphabet of 2 give only 8 different keys, fewer than the 9 asked for.")},
        {"A\u00c9", 1, 1, 1, QStringLiteral("The alphabet may hold only printable ASCII characters, no blanks.")},
        {"AB\u20ac", 1, 1, 1, QStringLiteral("The alphabet may hold only printable ASCII characters, no blanks.")},
    };
    for (const auto& c : cases) {
        w.EAlphabet->setText(QString::fromUtf8(c.alphabet));
        w.ECount->setValue(c.count);
        w.EGroups->setValue(c.groups);
        w.ELength->setValue(c.length);
        // Only the error is scripted, though the grid holds keys: the request is checked before
        // any replace question would be asked.
        ScriptedUi ui;
        ui.expectMessage(c.message, kTitle, MsgIcon::Error);
        QSignalSpy accepted(&w, &QDialog::accepted);
        w.GGen->click();
        EXPECT_EQ(accepted.count(), 0) << c.alphabet;
        EXPECT_EQ(gridKeys(), before) << c.alphabet;
    }
}

TEST_F(KeyGenWindow, AvoidsTheChosenFileWithTheIdStringAsTyped) {
    TFKeyGen w;
    QString seenFile, seenId;
    // The source records its arguments and avoids "AA" and "BB", so with alphabet "AB", one group
    // of 2 and 2 keys, only "AB" and "BA" remain.
    w.avoidanceSource = [&](const QString& file, const QString& id) -> keylist::KeyGenerator::Avoid {
        seenFile = file;
        seenId = id;
        return [](std::string_view key) { return key == "AA" || key == "BB"; };
    };
    {
        ScriptedUi ui;
        // The scripted dialog answers with this path, which the window puts into EAvoidFile.
        ui.expectFileDialog(QStringLiteral("/keys/reg.mdb"));
        w.EAvoidFileButton->click();
        EXPECT_EQ(ui.calls()[0].dialog.title, QStringLiteral("Open encrypted registration file"));
    }
    EXPECT_EQ(w.EAvoidFile->text(), QStringLiteral("/keys/reg.mdb"));
    w.EIDString->setText(QStringLiteral(" Pro "));
    w.EAlphabet->setText(QStringLiteral("AB"));
    w.EGroups->setValue(1);
    w.ELength->setValue(2);
    w.ECount->setValue(2);
    // The grid still holds no keys here, so no replace question is asked.
    w.GGen->click();
    EXPECT_EQ(seenFile, QStringLiteral("/keys/reg.mdb"));
    EXPECT_EQ(seenId, QStringLiteral(" Pro "));  // trimming is the source's part
    EXPECT_EQ(gridKeys(), (std::set<QString>{QStringLiteral("AB"), QStringLiteral("BA")}));

    // A file that cannot be read: its message, and the grid stays.
    w.avoidanceSource = [](const QString&, const QString&) -> keylist::KeyGenerator::Avoid {
        throw Error("File reading error! Not encrypted registration file?");
    };
    ScriptedUi ui;
    // The replace question is asked before the avoidance source is read, so it comes first and its
    // Yes leads on to the source's error.
    ui.expectMessage(QStringLiteral("The grid holds 2 keys.\n\nReplace them with the new keys?"), kTitle,
                     MsgIcon::Warning, MsgResult::Yes);
    ui.expectMessage(QStringLiteral("File reading error! Not encrypted registration file?"), kTitle, MsgIcon::Error);
    w.GGen->click();
    EXPECT_EQ(gridKeys(), (std::set<QString>{QStringLiteral("AB"), QStringLiteral("BA")}));
}

TEST_F(KeyGenWindow, AsksBeforeReplacingKeysInTheGrid) {
    TFKeyGen w;
    w.ECount->setValue(1);
    w.GGen->click();
    const std::set<QString> before = gridKeys();
    ASSERT_EQ(before.size(), 1u);
    // Asking for 5 while the grid holds one key brings the replace question; No must leave the
    // dialog open and the grid as it was.
    w.ECount->setValue(5);
    {
        ScriptedUi ui;
        ui.expectMessage(QStringLiteral("The grid holds 1 key.\n\nReplace it with the new keys?"), kTitle,
                         MsgIcon::Warning, MsgResult::No);
        QSignalSpy accepted(&w, &QDialog::accepted);
        w.GGen->click();
        EXPECT_EQ(accepted.count(), 0);
        // No is also the question's default button.
        EXPECT_EQ(ui.calls()[0].message.defaultButton, MsgResult::No);
    }
    EXPECT_EQ(gridKeys(), before);
    {
        ScriptedUi ui;
        ui.expectMessage(QStringLiteral("The grid holds 1 key.\n\nReplace it with the new keys?"), kTitle,
                         MsgIcon::Warning, MsgResult::Yes);
        w.GGen->click();
    }
    EXPECT_EQ(gridKeys().size(), 5u);
}

TEST_F(KeyGenWindow, XOnTheLabelledProgressStopsTheBatchAndKeepsTheGrid) {
    TFKeyGen w;
    w.ECount->setValue(3);
    w.GGen->click();
    const std::set<QString> before = gridKeys();
    // Large enough to be under way when the question is answered.
    w.ECount->setValue(5'000'000);
    ScriptedUi ui;
    ui.expectMessage(QStringLiteral("The grid holds 3 keys.\n\nReplace them with the new keys?"), kTitle,
                     MsgIcon::Warning, MsgResult::Yes)
        .then([&w] { QTimer::singleShot(0, w.Progress->Button1, [&w] { w.Progress->Button1->click(); }); });
    ui.expectMessage(QStringLiteral("Are you sure you want to stop generating keys?"), kTitle, MsgIcon::Warning,
                     MsgResult::Yes)
        .then([&w] {
            // Checked while the stop question is open: the batch is partly done, with its maximum
            // set to the count.
            EXPECT_TRUE(w.Progress->isVisible());
            EXPECT_EQ(w.Progress->LCaption->text(), QStringLiteral("Generating keys..."));
            EXPECT_GT(w.Progress->P1->Position(), 0.0);
            EXPECT_LT(w.Progress->P1->Position(), 5'000'000.0);
            EXPECT_DOUBLE_EQ(w.Progress->P1->Max(), 5'000'000.0);
        });
    QSignalSpy accepted(&w, &QDialog::accepted);
    w.GGen->click();
    // Confirming the stop leaves the dialog open, hides the progress, re-enables the button and
    // keeps the old keys.
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_FALSE(w.Progress->isVisible());
    EXPECT_TRUE(w.GGen->isEnabled());
    EXPECT_EQ(gridKeys(), before);
}

}  // namespace
}  // namespace tolvane::test
