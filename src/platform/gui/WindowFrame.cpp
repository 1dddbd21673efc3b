#include "platform/gui/WindowFrame.h"

#include <QAction>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QCursor>
#include <QKeyEvent>
#include <QScreen>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <utility>

namespace tolvane::platform {
namespace {

class CentreOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A show the program asks for, before the window is mapped.
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            auto* window = static_cast<QWidget*>(watched);
            const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                // The client area is placed, not the frame: its size is known
                // at every opening, the frame's only after the first.
                QRect area(QPoint(), window->size());
                area.moveCenter(screen->availableGeometry().center());
                window->setGeometry(area);
            }
        }
        return false;
    }
};

// The menu bar has a keyboard mode of its own (a title highlighted, its menu
// closed; Left and Right move the highlight, Down or Return opens the menu on
// its first enabled entry, Escape steps back), entered with a lone Alt. Fusion,
// the style of the Linux desktops without a theme of their own, draws a title
// highlighted only while its menu is open, so the keyboard's highlight would
// not show: this style draws it as the open menu's.
class MenuBarKeysStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // In keyboard mode the bar has the focus; a title under the mouse
        // alone stays as the style draws it.
        if (element == CE_MenuBarItem && (option->state & State_Selected) && widget && widget->hasFocus()) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem highlighted(*item);
                highlighted.state |= State_Sunken;
                QProxyStyle::drawControl(element, &highlighted, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Styles that let a disabled entry take the highlight (Windows') open a menu
// from the keyboard on its first entry even where that one is disabled; the
// keyboard's first stop is the first entry that can be started. The mouse's
// highlight, on the entry under the cursor, stays where it is.
void openOnFirstEnabledEntry(QMenu* menu) {
    auto justOpened = std::make_shared<bool>(false);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [justOpened] { *justOpened = true; });
    QObject::connect(menu, &QMenu::hovered, menu, [menu, justOpened](QAction* action) {
        if (!std::exchange(*justOpened, false) || action->isEnabled()) return;
        if (menu->actionGeometry(action).contains(menu->mapFromGlobal(QCursor::pos()))) return;
        for (QAction* entry : menu->actions()) {
            if (entry->isVisible() && entry->isEnabled() && !entry->isSeparator()) {
                menu->setActiveAction(entry);
                return;
            }
        }
    });
}

// F10 does what a lone Alt does: the bar watches its window for an Alt
// whose press reached the shortcut stage and whose release follows at once.
void toggleKeyboardMode(QMenuBar* bar) {
    if (!bar->isVisible() || !bar->window()->isActiveWindow()) return;
    // Qt reports a modifier key's own modifier as it stands after the key
    // (it flips the one given for Alt); the bar waits for Alt held.
    const Qt::KeyboardModifiers held =
        QKeyEvent(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier).modifiers() == Qt::AltModifier
            ? Qt::NoModifier
            : Qt::AltModifier;
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, held);
    QCoreApplication::sendEvent(bar->window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(bar->window(), &release);
}

// Undoes the minimising of a modal window (see keepModalWindowsOnScreen).
class ModalStaysUp : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowStateChange || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || !window->isModal() || !(window->windowState() & Qt::WindowMinimized)) return false;
        QPointer<QWidget> modal(window);
        QTimer::singleShot(0, this, [modal] {
            if (!modal || !modal->isVisible()) return;
            if (QWidget* owner = modal->parentWidget() ? modal->parentWidget()->window() : nullptr)
                if (owner->isMinimized()) owner->showNormal();
            modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
            modal->show();
            modal->raise();
            modal->activateWindow();
        });
        return false;
    }
};

}  // namespace

void keepModalWindowsOnScreen() {
    static ModalStaysUp* filter = nullptr;
    if (filter) return;
    filter = new ModalStaysUp(qApp);
    qApp->installEventFilter(filter);
}

void makeToolWindow(QWidget* window) {
    window->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (window->minimumSize() == window->maximumSize()) return;  // sized already
    if (QLayout* layout = window->layout()) {
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->activate();
    } else {
        window->setFixedSize(window->size());
    }
}

int clientWidthForTitle(const QWidget* window) {
#ifdef Q_OS_WIN
    // Windows draws the caption in its own caption font, with the window
    // icon and a close box about twice as wide as high.
    const QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    constexpr int squares = 3;
#else
    // The window manager's font is its own and cannot be asked for: the bold
    // application font is the desktops' usual title font, and at least as
    // wide as openbox's (bold, a point smaller). Besides the icon and the
    // close box, openbox draws minimise and maximise whatever the hints say.
    QFont font = window->font();
    font.setBold(true);
    constexpr int squares = 4;
#endif
    // Each of the bar's other items is a square of the bar's height, the
    // font's line with a margin above and below, with a gap around each.
    constexpr int margin = 3;
    constexpr int gap = 4;
    const QFontMetrics metrics(font);
    const int side = metrics.height() + 2 * margin;
    return metrics.horizontalAdvance(window->windowTitle()) + squares * side + (squares + 1) * gap;
}

void keepCentredOnScreen(QWidget* window) { window->installEventFilter(new CentreOnShow(window)); }

void enableMenuBarKeys(QMenuBar* bar) {
    if (bar->style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        // One style for every bar, the application's own underneath.
        static QPointer<MenuBarKeysStyle> style;
        if (!style) {
            style = new MenuBarKeysStyle(QStyleFactory::create(bar->style()->name()));
            style->setParent(qApp);
        }
        bar->setStyle(style);
    }
    for (QAction* title : bar->actions())
        if (QMenu* menu = title->menu()) openOnFirstEnabledEntry(menu);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, bar, [bar] { toggleKeyboardMode(bar); });
}

}  // namespace tolvane::platform
