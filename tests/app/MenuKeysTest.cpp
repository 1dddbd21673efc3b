#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include "app/gui/Glavni.h"
#include "ScriptedHttpServer.h"

namespace tolvane::app {
namespace {

// The main window's menu bar driven from the keyboard, key by key, as the
// window system delivers them (to the open menu, else to the focus widget).
struct MenuKeysCase {
    const char* keys;
    bool loaded;              // a key list in the grid: its entries enabled
    const char* highlighted;  // the title highlighted with its menu closed, or ""
    const char* openMenu;     // the menu open, or ""
    const char* activeEntry;  // the entry highlighted in the open menu
    const char* started;      // the entry the keys started, or ""
};

const MenuKeysCase kCases[] = {
    {"Alt", false, "Serials", "", "", ""},
    {"F10", false, "Serials", "", "", ""},
    {"Alt Right Right", false, "MS SQL", "", "", ""},
    {"F10 Left", false, "Help", "", "", ""},
    // The first entry, "SQL query generator...", waits for a key list.
    {"Alt Right Right Down", false, "", "MS SQL", "SQL Server table content...", ""},
    {"Alt Right Right Down Return", true, "", "", "", "SQL query generator..."},
    {"F10 Down", false, "", "Serials", "Load CSV/TXT...", ""},
    {"F10 Return", true, "", "Serials", "Export to CSV/TXT...", ""},
    {"F10 Right Down Down", false, "", "Registration file", "File checksum calculator...", ""},
    {"F10 Right Up Up", true, "", "Registration file", "File checksum calculator...", ""},
    {"F10 Down Right", false, "", "Registration file", "Registration file content...", ""},
    {"Alt Esc", false, "", "", "", ""},
    {"F10 Down Esc", false, "Serials", "", "", ""},
    {"F10 Down Esc Esc", false, "", "", "", ""},
    {"F10 F10", false, "", "", "", ""},
};

Qt::Key keyNamed(const QString& name) {
    if (name == QLatin1String("Alt")) return Qt::Key_Alt;
    if (name == QLatin1String("F10")) return Qt::Key_F10;
    if (name == QLatin1String("Left")) return Qt::Key_Left;
    if (name == QLatin1String("Right")) return Qt::Key_Right;
    if (name == QLatin1String("Down")) return Qt::Key_Down;
    if (name == QLatin1String("Up")) return Qt::Key_Up;
    if (name == QLatin1String("Return")) return Qt::Key_Return;
    if (name == QLatin1String("Esc")) return Qt::Key_Escape;
    ADD_FAILURE() << "no key " << name.toStdString();
    return Qt::Key_unknown;
}

void press(const char* keys) {
    for (const QString& name : QString::fromLatin1(keys).split(QLatin1Char(' '))) {
        // No widget: the open menu, else the focus widget, gets the key.
        QTest::keyClick(static_cast<QWidget*>(nullptr), keyNamed(name));
        QApplication::processEvents();
    }
}

// The window under a style of the application's, built after the style is in
// place as at start-up; the commands only report that they were started.
class MenuKeys {
public:
    explicit MenuKeys(const QString& style) : previousStyle_(qApp->style()->name()) {
        qApp->setStyle(QStyleFactory::create(style));
        window_ = std::make_unique<TFGlavni>(test::refusingHost());
        for (QMenu* menu : window_->menuBar()->findChildren<QMenu*>()) {
            for (QAction* entry : menu->actions()) {
                QObject::disconnect(entry, &QAction::triggered, nullptr, nullptr);
                QObject::connect(entry, &QAction::triggered, entry, [this, entry] { started_ = entry->text(); });
            }
        }
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    ~MenuKeys() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        window_.reset();
        qApp->setStyle(previousStyle_);
    }
    TFGlavni& window() { return *window_; }
    QString started() const { return started_; }

private:
    QString previousStyle_;
    std::unique_ptr<TFGlavni> window_;
    QString started_;
};

QString highlightedTitle(QMenuBar* bar) {
    if (QApplication::activePopupWidget() || !bar->hasFocus() || !bar->activeAction()) return {};
    return bar->activeAction()->text();
}

// Fusion is the style of the Linux desktops; "Windows" lets disabled entries
// take the highlight, as the styles of Windows do.
TEST(MenuBarKeys, HighlightTheTitlesAndOpenTheMenusOnTheirFirstEnabledEntry) {
    for (const char* style : {"Fusion", "Windows"}) {
        for (const MenuKeysCase& c : kCases) {
            SCOPED_TRACE(std::string(style) + ": " + c.keys);
            MenuKeys keys{QString::fromLatin1(style)};
            TFGlavni& w = keys.window();
            for (QAction* entry : {w.ExportCSV, w.ExportSQL, w.MGenerate, w.MAppend, w.MSUpload})
                entry->setEnabled(c.loaded);
            press(c.keys);
            EXPECT_EQ(highlightedTitle(w.menuBar()).toStdString(), c.highlighted);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            EXPECT_EQ(menu ? menu->title().toStdString() : "", c.openMenu);
            if (menu) {
                EXPECT_EQ(menu->activeAction() ? menu->activeAction()->text().toStdString() : "", c.activeEntry);
            }
            EXPECT_EQ(keys.started().toStdString(), c.started);
            if (!*c.highlighted && !menu) {
                EXPECT_EQ(w.menuBar()->activeAction(), nullptr);
            }
        }
    }
}

QImage titleImage(QMenuBar* bar, QAction* title) {
    return bar->grab(bar->actionGeometry(title)).toImage();
}

// A style that draws a title highlighted only while its menu is open still
// shows the keyboard's highlight, and nothing of it stays after Escape.
TEST(MenuBarKeys, TheKeyboardsHighlightIsDrawn) {
    MenuKeys keys{QStringLiteral("Fusion")};
    QMenuBar* bar = keys.window().menuBar();
    QAction* serials = keys.window().Serials1->menuAction();
    const QImage plain = titleImage(bar, serials);
    press("F10");
    ASSERT_EQ(highlightedTitle(bar), QStringLiteral("Serials"));
    EXPECT_TRUE(titleImage(bar, serials) != plain) << "the highlighted title looks as before";
    press("Esc");
    EXPECT_TRUE(titleImage(bar, serials) == plain) << "the highlight stays after Escape";
}

}  // namespace
}  // namespace tolvane::app
