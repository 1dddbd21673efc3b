#include "platform/gui/WindowFrame.h"

#include <QAction>
#include <QEvent>
#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QKeyEvent>
#include <QScreen>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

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

void openFirstMenu(QMenuBar* bar) {
    for (QAction* action : bar->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            bar->setActiveAction(action);
            return;
        }
    }
}

// Alt pressed and released with nothing in between, in the bar's window.
// (Qt leaves a lone Alt to the style, and on X11 the press does not carry
// the Alt modifier that its own handling waits for.)
class LoneAltWatcher : public QObject {
public:
    explicit LoneAltWatcher(QMenuBar* bar) : QObject(bar), bar_(bar) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress: {
                const auto* key = static_cast<QKeyEvent*>(event);
                if (!key->isAutoRepeat())
                    armed_ = key->key() == Qt::Key_Alt && inBarWindow(watched) &&
                             !(key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier));
                break;
            }
            case QEvent::KeyRelease: {
                const auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Alt && !key->isAutoRepeat() && armed_ && inBarWindow(watched)) {
                    armed_ = false;
                    if (bar_->isVisible() && bar_->window()->isActiveWindow()) openFirstMenu(bar_);
                }
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::Wheel:
            case QEvent::WindowDeactivate:
                armed_ = false;
                break;
            default:
                break;
        }
        return false;
    }

private:
    bool inBarWindow(QObject* watched) const {
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && widget->window() == bar_->window();
    }
    QMenuBar* bar_;
    bool armed_ = false;
};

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

void keepCentredOnScreen(QWidget* window) { window->installEventFilter(new CentreOnShow(window)); }

void enableMenuBarKeys(QMenuBar* bar) {
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, bar, [bar] { openFirstMenu(bar); });
    qApp->installEventFilter(new LoneAltWatcher(bar));
}

}  // namespace tolvane::platform
