/*
 * Tests the main window's update check against a ScriptedHttpServer, whose host the window takes
 * in its constructor. FormActivate runs the check, CheckUpdates returns the number read or 0, and
 * updateCheckDone reports that the check is over. The tests cover the request as sent, which
 * answers lead to the prompt, silence when the connection is refused, a check only on the first
 * activation, and a window that still repaints and runs its menu commands while the answer is held
 * back. After the first check the title has changed from kCaption to kCaption64.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/HelpFile.h"
#include "app/gui/Glavni.h"
#include "app/Product.h"
#include "app/UpdateCheck.h"
#include "support/ScriptedUi.h"
#include "ScriptedHttpServer.h"

namespace tolvane::app {
namespace {

using test::httpAnswer;
using test::ScriptedHttpServer;
using test::MsgButtons;
using test::MsgIcon;
using test::MsgResult;
using test::ScriptedUi;

// The prompt is an information box followed by opening the product page; both are expected in that
// order on the same ScriptedUi.
void expectUpdatePrompt(ScriptedUi& ui) {
    ui.expectMessage(QStringLiteral("A new version of Tolvane is available!"), QStringLiteral("Check for updates"),
                     MsgIcon::Information)
        .expectShellOpen(productPageAddress());
}

TEST(UpdateCheck, SendsTheVersionRequest) {
    ScriptedHttpServer server(httpAnswer(200, "70"));
    TFGlavni w(server.host());
    // CheckUpdates returns the number parsed from the body, 70 here, and sends exactly one
    // request.
    EXPECT_EQ(w.CheckUpdates(), 70);
    ASSERT_EQ(server.requestCount(), 1);
    const QByteArray request = server.requests()[0];
    EXPECT_TRUE(request.startsWith("GET /brunmor/version.txt HTTP/1.1\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nHost: " + server.host().toLatin1() + "\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nAccept: text/html, */*\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n")) << request.toStdString();
    EXPECT_EQ(versionDocumentUrl(QStringLiteral("www.example.org")).toString(),
              QStringLiteral("http://www.example.org/brunmor/version.txt"));
}

// Since "70" does not prompt and "71" does, the built-in number is 70. "above 32 bits" is
// 4294967367, which is 2^32 + 71: truncating it to 32 bits would give 71 and a prompt, so it must
// be rejected whole. The 404 and 302 answers carry "71" as well, yet neither prompts, and the 302
// is not followed, since only one request arrives.
TEST(UpdateCheck, PromptsOnlyForANumberAboveTheBuiltInOne) {
    const struct {
        const char* name;
        QByteArray response;
        bool prompts;
    } cases[] = {
        {"71", httpAnswer(200, "71"), true},
        {"70", httpAnswer(200, "70"), false},
        {"0", httpAnswer(200, "0"), false},
        {"-5", httpAnswer(200, "-5"), false},
        {"71 and a line break", httpAnswer(200, "71\n"), false},
        {"blanks then 71", httpAnswer(200, "  71"), true},
        {"UTF-8 mark then 71", httpAnswer(200, "\xEF\xBB\xBF" "71"), false},
        {"empty", httpAnswer(200, ""), false},
        {"HTML page", httpAnswer(200, "<html><body>71</body></html>"), false},
        {"404", httpAnswer(404, "71"), false},
        {"302", httpAnswer(302, "71", "Location: /brunmor/new.txt\r\n"), false},
        {"above 32 bits", httpAnswer(200, "4294967367"), false},
        {"largest 32-bit number", httpAnswer(200, "2147483647"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server(c.response);
        TFGlavni w(server.host());
        ScriptedUi ui;  // fails the test on any box it was not told about
        if (c.prompts) expectUpdatePrompt(ui);
        w.FormActivate(&w);
        EXPECT_TRUE(ui.allMet());
        EXPECT_EQ(server.requestCount(), 1);
        // The title changes whether or not the prompt appears.
        EXPECT_EQ(w.windowTitle(), kCaption64);
        EXPECT_TRUE(w.updateCheckDone());
    }
}

TEST(UpdateCheck, ARefusedConnectionIsSilent) {
    TFGlavni w(test::refusingHost());
    ScriptedUi ui;
    // A refused connection gives 0, which is not above the built-in number, and no box of any
    // kind.
    EXPECT_EQ(w.CheckUpdates(), 0);
    w.FormActivate(&w);
    EXPECT_TRUE(w.updateCheckDone());
    EXPECT_TRUE(ui.calls().empty());
}

TEST(UpdateCheck, RunsOnTheFirstActivationOnly) {
    ScriptedHttpServer server(httpAnswer(200, "71"));
    TFGlavni w(server.host());
    EXPECT_EQ(w.windowTitle(), kCaption);
    ScriptedUi ui;
    expectUpdatePrompt(ui);
    w.show();
    // show() leads to the window's own activation, which runs the check; nothing here calls
    // FormActivate directly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.updateCheckDone(); }, 10000));
    EXPECT_TRUE(ui.allMet());
    EXPECT_EQ(w.windowTitle(), kCaption64);

    // Switching away and back again, and a direct call: nothing more.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.setWindowTitle(QStringLiteral("changed"));
    w.FormActivate(&w);
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), 1);
    // The title keeps "changed", so a later activation neither repeats the check nor sets the
    // title again.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("changed"));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        // Returning false lets each paint through to the viewport; the filter only counts.
        return false;
    }
};

// hold() keeps the reply back, so the first FormActivate waits; the zero-time timer fires inside
// the event loop that this wait runs. It sees the request, runs the help command, forces a repaint
// and activates the window again, then calls release(), which lets the reply arrive and
// FormActivate return. checkedWhileWaiting being true after FormActivate proves that all this
// happened while the check was pending.
TEST(UpdateCheck, TheWindowStaysUsableWhileTheAnswerIsPending) {
    ScriptedHttpServer server(httpAnswer(200, "71"));
    server.hold();
    TFGlavni w(server.host());
    PaintCounter counter;
    w.SG1->viewport()->installEventFilter(&counter);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    ScriptedUi ui;
    ui.expectShellOpen(helpFileTarget());  // the menu command run while waiting
    expectUpdatePrompt(ui);

    bool checkedWhileWaiting = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 10000));
        EXPECT_TRUE(w.HTTP1.busy());

        w.Manual->trigger();
        // Three expectations were set: the help file, then the prompt's box and page. The help
        // command consumes the first, so the two of the prompt are still pending.
        EXPECT_EQ(ui.pending(), 2u);

        const int before = counter.paints;
        w.SG1->viewport()->update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > before; }, 5000));

        // Activated again (and called again) while the first check waits.
        QWidget other;
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        w.FormActivate(&w);
        QTest::qWait(100);
        EXPECT_EQ(server.requestCount(), 1);
        // A second activation during the wait neither sends another request nor ends the first
        // check.
        EXPECT_FALSE(w.updateCheckDone());
        checkedWhileWaiting = true;
        server.release();
    });
    // The first activation, as the window's own activation would run it.
    w.FormActivate(&w);
    EXPECT_TRUE(checkedWhileWaiting);
    EXPECT_TRUE(w.updateCheckDone());
    EXPECT_TRUE(ui.allMet());
    EXPECT_EQ(server.requestCount(), 1);
}

}  // namespace
}  // namespace tolvane::app
