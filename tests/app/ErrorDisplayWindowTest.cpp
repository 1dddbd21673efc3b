// The error display behind a window's command: the main window's menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <stdexcept>

#include "app/ErrorDisplay.h"
#include "app/HelpFile.h"
#include "app/gui/Glavni.h"
#include "platform/Error.h"
#include "support/ScriptedUi.h"
#include "ScriptedHttpServer.h"

namespace tolvane::app {
namespace {

using test::MsgButtons;
using test::MsgIcon;
using test::ScriptedUi;

TEST(ErrorDisplay, AnErrorInAMenuCommandIsShownAndTheProgramGoesOn) {
    TFGlavni window(test::refusingHost());
    ScriptedUi ui;
    // The shell open throws a runtime_error with an Error nested inside, so the failure arises
    // within the help command itself.
    ui.expectShellOpen(helpFileTarget()).then([] {
        try {
            throw Error("The help viewer crashed");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("Help"));
        }
    });
    // The box shows the nested Error's text with a full stop added, not the outer "Help", under
    // the title derived from the program's path.
    ui.expectMessage(QStringLiteral("The help viewer crashed."), applicationTitle(QCoreApplication::applicationFilePath()),
                     MsgIcon::Error);
    EXPECT_NO_THROW(window.Manual->trigger());
    // Index 0 is the shell open and index 1 the error box, which offers Ok alone.
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[1].message.buttons, MsgButtons::Ok);

    // The same command works again afterwards.
    ui.expectShellOpen(helpFileTarget());
    window.Manual->trigger();
    EXPECT_TRUE(ui.allMet());
}

}  // namespace
}  // namespace tolvane::app
