// tolvane-cli export and sql: the same bytes as the window's "Save as..."
// after the same build on the same key file.
#include <gtest/gtest.h>

#include <QTimer>

#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "keylist/gui/SQLGenOpt.h"
#include "keylist/gui/Script.h"
#include "support/ScriptedUi.h"
#include "support/TestPaths.h"

namespace tolvane::keylist {
namespace {

using test::cliPath;
using test::readFile;
using test::runCommand;
using test::shellQuote;

// Quotes, backslashes, a tab, trailing blanks, an empty cell, a character
// outside Windows-1252 and one inside it.
constexpr char kKeys[] =
    "O'Ne,\\il,ab\tc  \r\n"
    "KEY2,,x \r\n"
    "\xc3\xa9t\xc3\xa9,\xe4\xb8\xad,Z\r\n";

class ExportCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The UTF-8 byte order mark comes first, so the file is loaded as UTF-8.
        test::writeFile(keys, std::string("\xef\xbb\xbf") + kKeys);  // UTF-8 with its mark
        loadKeyFile(mainKeyGrid(), QString::fromStdString(keys.string()));
        // FSQLGenOpt is not a fixture member; it is set here and put back to null in TearDown
        // after the delete.
        FSQLGenOpt = new TFSQLGenOpt;
        window = new TFScript;
    }
    void TearDown() override {
        delete window;
        delete FSQLGenOpt;
        FSQLGenOpt = nullptr;
    }
    // ScriptedUi answers the save dialog with window.txt, so Button2Click saves there without a
    // person at the dialog.
    std::string windowSaves() {
        const auto out = dir / "window.txt";
        test::ScriptedUi ui;
        ui.expectFileDialog(QString::fromStdString(out.string()));
        window->Button2Click(nullptr);
        return readFile(out);
    }
    std::string cli(const std::string& args) {
        const auto out = dir / "cli.txt";
        // Every CLI run writes to cli.txt through -o, so it can be compared with what the window
        // saved.
        const auto r = runCommand(shellQuote(cliPath()) + " " + args + " -o " + shellQuote(out.string()));
        EXPECT_EQ(r.status, 0) << r.err;
        return readFile(out);
    }

    test::TempDir dir;
    std::filesystem::path keys = dir / "keys.csv";
    TFScript* window = nullptr;
};

TEST_F(ExportCli, ExportWritesWhatSaveAsWrites) {
    window->ClearText();
    window->Plaintext1Click(nullptr);
    const std::string expected = windowSaves();
    // The commas become "-", the tab becomes four spaces and trailing blanks go; "é" is saved as
    // the single byte 0xE9, and "中", which has no Windows-1252 byte, is saved as "?".
    EXPECT_EQ(expected, "O'Ne-\\il-ab    c\r\nKEY2--x\r\n\xe9t\xe9-?-Z\r\n");
    EXPECT_EQ(cli("export " + shellQuote(keys.string())), expected);

    // Without -o the bytes go to standard output.
    const auto r = runCommand(shellQuote(cliPath()) + " export " + shellQuote(keys.string()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
}

TEST_F(ExportCli, SqlWritesWhatSaveAsWritesForEachOptionSet) {
    struct Case {
        std::string args;
        std::function<void(TFSQLGenOpt&)> setUp;
    };
    const std::vector<Case> cases = {
        {"", [](TFSQLGenOpt&) {}},
        {"--dialect mysql --plain --id ' Pro\\x'",
         [](TFSQLGenOpt& o) {
             // Index 1 is what "--dialect mysql" selects, and clearing C1 is what "--plain" does.
             o.CEngine->setCurrentIndex(1);
             o.C1->setChecked(false);
             o.EPersonalKey->setText(u" Pro\\x"_qs);
         }},
        {"--dialect mssql --table 'my Keys' --field K --id ''",
         [](TFSQLGenOpt& o) {
             o.CEngine->setCurrentIndex(0);
             o.C1->setChecked(true);
             o.ETableName->setText(u"my Keys"_qs);
             o.ETableField->setText(u"K"_qs);
             o.EPersonalKey->clear();
         }},
    };
    for (const Case& c : cases) {
        // Queued with no delay, so it runs only once an event loop turns during GGenerateClick
        // below; it sets the options and clicks Generate there. It captures `c` by reference,
        // which holds because the call returns inside this loop pass.
        QTimer::singleShot(0, [&] {
            c.setUp(*FSQLGenOpt);
            FSQLGenOpt->GGenerate->click();
        });
        window->ClearText();
        window->GGenerateClick(nullptr);
        EXPECT_EQ(cli("sql " + shellQuote(keys.string()) + " " + c.args), windowSaves()) << c.args;
    }
}

}  // namespace
}  // namespace tolvane::keylist
