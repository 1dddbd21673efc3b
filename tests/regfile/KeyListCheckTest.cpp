// Many keys against one registration file: the file's digest set, the check
// of a key list, the generator's avoidance, the writer's skipping of known
// keys ("Check key list..." of the entry editing window: KeyListCheckWindowTest).
#include <gtest/gtest.h>

#include <set>

#include "RegFileTestSupport.h"
#include "keylist/GeneratedKeys.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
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
    const auto grid = *keylist::generateKeyGrid(generator);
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

}  // namespace
}  // namespace tolvane::test
