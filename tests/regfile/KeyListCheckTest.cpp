// Many keys against one registration file: the file's digest set, the check
// of a key list, the generator's avoidance, the writer's skipping of known
// keys, and "Check key list..." of the entry editing window.
#include <gtest/gtest.h>

#include <set>

#include "RegFileTestSupport.h"
#include "keylist/GeneratedKeys.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "regfile/ERF.h"
#include "regfile/EntryEditor.h"
#include "regfile/KeyListCheck.h"
#include "regfile/KeyListCheckFlow.h"
#include "regfile/Messages.h"
#include "regfile/RegFileWriter.h"
#include "regfile/StoreConnection.h"
#include "regfile/TemplateFile.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

namespace tolvane::test {
namespace {

namespace text = regfile::text;

keylist::KeyGrid loadKeys(const std::filesystem::path& file, const std::string& text) {
    writeFile(file, text);
    keylist::KeyGrid grid;
    keylist::loadKeyFile(grid, qpath(file));
    return grid;
}

// Writes every row of `grid` into `file` as create and append do, or with
// known keys skipped as --skip-existing does; returns the rows skipped.
std::int64_t writeGrid(const keylist::KeyGrid& grid, const std::filesystem::path& file, const QString& id,
                       bool skipKnown) {
    regfile::EntryDigestSet known;
    if (skipKnown) known = regfile::EntryDigestSet::readFile(qpath(file));
    regfile::StoreConnection connection;
    regfile::StoreCommand command(connection);
    connection.setConnectionString(regfile::ConnectionString::forFile(qpath(file)));
    regfile::RegFileWriter writer(command, id);
    if (skipKnown) writer.skipKnown(known);
    writer.writeRows(grid, {});
    connection.close();
    return writer.skipped();
}

// A new registration file holding the entry digest of each key, in order
// (repeats included).
void writeRegFile(const std::filesystem::path& file, const std::vector<QString>& keys, const QString& id) {
    regfile::writeTemplate(qpath(file));
    std::string list;
    for (const QString& key : keys) list += key.toStdString() + "\r\n";
    writeGrid(loadKeys(file.parent_path() / "written.txt", list), file, id, false);
}

TEST(EntryDigestSet, HoldsEachDigestOfTheFileOnceAndNothingElse) {
    TempDir dir;
    const auto file = dir / "reg.mdb";
    writeRegFile(file, {"K1", "K2", "K3", "K2"}, "FullVersion");
    regfile::addEntry(qpath(file), "not a digest");
    std::string upper = digestOf("K4", "FullVersion");
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    regfile::addEntry(qpath(file), upper);  // no entry digest is written in capitals

    const auto set = regfile::EntryDigestSet::readFile(qpath(file));
    EXPECT_EQ(set.size(), 3u);
    regfile::EntryDigestSet::Digest d;
    for (const char* key : {"K1", "K2", "K3"}) {
        ASSERT_TRUE(regfile::EntryDigestSet::parse(digestOf(key, "FullVersion"), d));
        EXPECT_TRUE(set.contains(d)) << key;
    }
    ASSERT_TRUE(regfile::EntryDigestSet::parse(digestOf("K4", "FullVersion"), d));
    EXPECT_FALSE(set.contains(d));
    EXPECT_FALSE(regfile::EntryDigestSet::parse(upper, d));

    writeFile(dir / "plain.txt", std::string(9000, 'p'));
    EXPECT_THROW(regfile::EntryDigestSet::readFile(qpath(dir / "plain.txt")), Error);
    EXPECT_THROW(regfile::EntryDigestSet::readFile(qpath(jetFixture("access-empty-2000.mdb"))), Error);
}

TEST(KeyListCheck, CountsRowsAndListsTheMissingOnesWithTheIdAsTyped) {
    TempDir dir;
    const auto file = dir / "reg.mdb";
    writeRegFile(file, {"AAAABBBB", "CCCCDDDD", "AAAABBBB"}, "Pro");
    const auto entries = regfile::EntryDigestSet::readFile(qpath(file));
    const auto keys = loadKeys(dir / "keys.txt", "AAAA-BBBB\r\nEEEE-FFFF\r\nCCCC-DDDD\r\nEEEE-FFFF\r\nGGGG-HHHH\r\n");

    auto result = regfile::checkKeyList(keys, entries, u"Pro");
    EXPECT_EQ(result.present, 2);
    EXPECT_EQ(result.missingRows, (std::vector<int>{2, 4, 5}));  // a repeated key counts each time

    // The ID string is not trimmed: with a blank after it nothing is there.
    result = regfile::checkKeyList(keys, entries, u"Pro ");
    EXPECT_EQ(result.present, 0);
    EXPECT_EQ(result.missing(), 5);
}

TEST(KeyListCheck, GeneratedKeysAvoidTheFileWithTheIdTrimmed) {
    TempDir dir;
    const auto file = dir / "reg.mdb";
    // Six of the eight keys of three characters over "AB", written as create writes them.
    writeRegFile(file, {"AAA", "AAB", "ABA", "ABB", "BAA", "BAB"}, "Pro");
    keylist::KeyGenerator generator({1, 3, "AB"}, 2, regfile::avoidEntriesOf(qpath(file), QStringLiteral(" Pro\t")));
    const auto grid = keylist::generateKeyGrid(generator);
    EXPECT_EQ((std::set<QString>{grid.RowText(1), grid.RowText(2)}),
              (std::set<QString>{QStringLiteral("BBA"), QStringLiteral("BBB")}));

    try {
        regfile::avoidEntriesOf(qpath(jetFixture("access-empty-2000.mdb")), QStringLiteral("Pro"));
        ADD_FAILURE() << "a file without table Hash was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), text::kNotRegFile);
    }
}

TEST(RegFileWriter, SkipsKeysOfTheFileAndRepeatsOfTheList) {
    TempDir dir;
    const auto file = dir / "reg.mdb";
    writeRegFile(file, {"K1", "K2", "K2"}, "FullVersion");
    const auto keys = loadKeys(dir / "keys.txt", "K3\r\nK1\r\nK3\r\nK4\r\nK2\r\nK4\r\n");
    EXPECT_EQ(writeGrid(keys, file, QStringLiteral("FullVersion"), true), 4);
    EXPECT_EQ(exportedDigests(file),
              (std::vector<std::string>{digestOf("K1", "FullVersion"), digestOf("K2", "FullVersion"),
                                        digestOf("K2", "FullVersion"), digestOf("K3", "FullVersion"),
                                        digestOf("K4", "FullVersion")}));
    // Once more: everything is there.
    EXPECT_EQ(writeGrid(keys, file, QStringLiteral("FullVersion"), true), 6);
    EXPECT_EQ(mdbCount(file), 5);
}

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
