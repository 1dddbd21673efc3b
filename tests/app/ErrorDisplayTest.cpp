/*
 * Tests the application's error display helpers: the title derived from the executable path, the
 * full stop added to messages, the innermost message of a nested exception chain, and
 * runShowingErrors. The test that expects a message box uses ScriptedUi, which scripts the message
 * text, title and icon the UI should receive.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <new>
#include <stdexcept>

#include "app/HelpFile.h"
#include "app/ErrorDisplay.h"
#include "app/Product.h"
#include "platform/Error.h"
#include "support/ScriptedUi.h"

namespace tolvane::app {
namespace {

using test::MsgButtons;
using test::MsgIcon;
using test::MsgResult;
using test::ScriptedUi;

// The title is taken from the last path segment and cut at its first dot. Its first character is
// kept as is and the rest is lowercased: "/x/TOLVANE.EXE" gives "Tolvane", while "tolvane" keeps
// its lowercase t, and ".hidden" gives an empty title.
TEST(ErrorDisplay, TitleIsTheFileNameUpToItsFirstDotWithTheRestLowerCase) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/opt/tolvane/bin/tolvane", "tolvane"},
        {"/x/Brunmor.exe", "Brunmor"},
        {"/x/TOLVANE.EXE", "Tolvane"},
        {"/x/MixedCase", "Mixedcase"},
        {"/x/tool.v2.bin", "tool"},  // the first dot, not the last
        {"/x.d/ÄRGER.app", "Ärger"},  // a dot in a folder does not count
        {"/x/.hidden", ""},
        {"/x/Q", "Q"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationTitle(QString::fromUtf8(c.path)).toStdString(), c.title) << c.path;
}

// The rule compares the last character's code with '.' (0x2E): '?' (0x3F) and '/' (0x2F) get a
// full stop, while '!' (0x21), ')' and '-' (0x2D) do not. A trailing '.' adds nothing, and an
// empty message stays empty.
TEST(ErrorDisplay, FullStopFollowsALastCharacterThatSortsAfterTheDot) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Disk is full", "Disk is full."},
        {"Code 42", "Code 42."},
        {"Done.", "Done."},
        {"Really?", "Really?."},  // '?' sorts after '.'
        {"path/", "path/."},      // so does '/'
        {"Oops!", "Oops!"},       // '!' sorts before '.'
        {"(see above)", "(see above)"},
        {"a-", "a-"},
        {"Line\n", "Line\n"},
        {"Größe ü", "Größe ü."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withFullStop(QString::fromUtf8(c.message)).toStdString(), c.shown) << c.message;
}

// Three levels of nesting; the message thrown deepest wins over both wrappers.
TEST(ErrorDisplay, ShowsTheInnermostMessage) {
    auto nested = [] {
        try {
            try {
                throw Error("Disk is full");
            } catch (...) {
                std::throw_with_nested(std::runtime_error("Cannot save"));
            }
        } catch (...) {
            std::throw_with_nested(std::runtime_error("Export failed"));
        }
    };
    try {
        nested();
    } catch (...) {
        EXPECT_EQ(innermostMessage(std::current_exception()).toStdString(), "Disk is full");
    }
    // An inner error without a message gives way to the next one out.
    try {
        try {
            // An int has no what(), so the runtime_error that wraps it supplies the message.
            throw 7;
        } catch (...) {
            std::throw_with_nested(std::runtime_error("Outer"));
        }
    } catch (...) {
        EXPECT_EQ(innermostMessage(std::current_exception()).toStdString(), "Outer");
    }
}

TEST(ErrorDisplay, AFailedAllocationReadsOutOfMemory) {
    ScriptedUi ui;
    ui.expectMessage(QStringLiteral("Out of memory."), applicationTitle(), MsgIcon::Error);
    // runShowingErrors returns false when it caught something; a bad_alloc is shown as "Out of
    // memory." under the application's title.
    EXPECT_FALSE(runShowingErrors([] { throw std::bad_alloc(); }));
}

TEST(ErrorDisplay, RunShowingErrorsSwallowsEveryKindOfException) {
    ScriptedUi ui;
    ui.expectMessage(QStringLiteral("An unknown error occurred."), applicationTitle(), MsgIcon::Error);
    EXPECT_FALSE(runShowingErrors([] { throw 42; }));
    // A lambda that returns normally yields true; the script expects just one message box, the one
    // for the int thrown above.
    EXPECT_TRUE(runShowingErrors([] {}));
}

}  // namespace
}  // namespace tolvane::app
