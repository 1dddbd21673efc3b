// The windows' front of a bulk run: its progress window, the message loop's
// cadence, and the cancel question that "x" leads to.
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/gui/ProgressWindow.h"
#include "platform/gui/WindowBulkFront.h"
#include "support/ScriptedUi.h"

namespace tolvane::test {
namespace {

using platform::BulkRunTexts;
using platform::ProgressWindow;
using platform::WindowBulkFront;

const BulkRunTexts kTexts{QStringLiteral("Doing things..."), QStringLiteral("Stop doing things?"),
                          QStringLiteral("Things")};

// Runs items 1..total through the front, "x" pressed as soon as the window
// shows; returns the item after which the run stopped (total when it ran through).
std::int64_t runPressingX(WindowBulkFront& front, ProgressWindow& window, std::int64_t total) {
    front.begin(kTexts, total);
    QTimer::singleShot(0, window.Button1, [&window] { window.Button1->click(); });
    std::int64_t done = 0;
    while (done < total)
        if (!front.advance(++done)) break;
    front.end();
    return done;
}

TEST(BulkFrontTest, XLeadsToTheCancelQuestionAtTheNextMessageLoop) {
    ProgressWindow window;
    WindowBulkFront front(window, 100);
    {
        ScriptedUi ui;
        ui.expectMessage(kTexts.cancelQuestion, kTexts.cancelTitle, MsgIcon::Warning, MsgResult::Yes).then([&] {
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(window.LCaption->text(), kTexts.caption);
            EXPECT_DOUBLE_EQ(window.P1->Position(), 100.0);
            EXPECT_DOUBLE_EQ(window.P1->Max(), 250.0);
        });
        EXPECT_EQ(runPressingX(front, window, 250), 100);
        EXPECT_EQ(ui.calls().back().message.defaultButton, MsgResult::No);
    }
    EXPECT_FALSE(window.isVisible());
    EXPECT_DOUBLE_EQ(window.P1->Position(), 0.0);  // a cancelled run shows nothing done

    // No goes on to the end and clears the request.
    {
        ScriptedUi ui;
        ui.expectMessage(kTexts.cancelQuestion, kTexts.cancelTitle, MsgIcon::Warning, MsgResult::No);
        EXPECT_EQ(runPressingX(front, window, 250), 250);
    }
    EXPECT_FALSE(window.pause);
    EXPECT_DOUBLE_EQ(window.P1->Position(), 250.0);
}

TEST(BulkFrontTest, QuestionsAndMessagesGoThroughTheUi) {
    ProgressWindow window;
    WindowBulkFront front(window);
    ScriptedUi ui;
    ui.expectMessage(QStringLiteral("Go on?"), QStringLiteral("Q"), MsgIcon::Warning, MsgResult::Yes);
    ui.expectMessage(QStringLiteral("Go on?"), QStringLiteral("Q"), MsgIcon::Warning, MsgResult::No);
    ui.expectMessage(QStringLiteral("Done!"), QStringLiteral("R"), MsgIcon::Information);
    EXPECT_TRUE(front.confirm(QStringLiteral("Go on?"), QStringLiteral("Q"), MsgResult::Yes));
    EXPECT_FALSE(front.confirm(QStringLiteral("Go on?"), QStringLiteral("Q"), MsgResult::No));
    front.tell(QStringLiteral("Done!"), QStringLiteral("R"), MsgIcon::Information);
    EXPECT_EQ(ui.calls()[0].message.buttons, MsgButtons::YesNo);
    EXPECT_EQ(ui.calls()[0].message.defaultButton, MsgResult::Yes);
    EXPECT_EQ(ui.calls()[1].message.defaultButton, MsgResult::No);
}

}  // namespace
}  // namespace tolvane::test
