/*
 * Drives a ProgressWindow through a bulk run: begin() sets up and shows it, advance() moves the
 * bar, pumps events and asks the cancel question once the window's pause flag is set, and end()
 * closes it.
 */
#include "platform/gui/WindowBulkFront.h"

#include <QCoreApplication>
#include <algorithm>

#include "platform/gui/ProgressWindow.h"

namespace tolvane::platform {

// Clamped to at least 1 so the modulo in advance() never divides by zero.
WindowBulkFront::WindowBulkFront(ProgressWindow& window, std::int64_t messageLoopEvery)
    : window_(window), every_(std::max<std::int64_t>(1, messageLoopEvery)) {}

bool WindowBulkFront::confirm(const QString& text, const QString& title, MsgResult defaultButton) {
    return showMessage(text, title, MsgIcon::Warning, MsgButtons::YesNo, defaultButton) == MsgResult::Yes;
}

void WindowBulkFront::tell(const QString& text, const QString& title, MsgIcon icon) {
    showMessage(text, title, icon);
}

void WindowBulkFront::begin(const BulkRunTexts& texts, std::int64_t total) {
    texts_ = texts;
    // Clears a pause left over from an earlier run, which would otherwise ask the cancel question
    // at once.
    window_.pause = false;
    window_.P1->setMax(static_cast<double>(total));
    window_.P1->setPosition(0);
    window_.LCaption->setText(texts.caption);
    QCoreApplication::processEvents();
    window_.show();
}

bool WindowBulkFront::advance(std::int64_t done) {
    window_.P1->setPosition(static_cast<double>(done));
    if (done % every_ == 0) QCoreApplication::processEvents();
    if (!window_.pause) return true;
    // No as default; on Yes the bar is reset and the run stops, on No the flag is cleared and the
    // run goes on.
    if (confirm(texts_.cancelQuestion, texts_.cancelTitle, MsgResult::No)) {
        window_.P1->setPosition(0);
        QCoreApplication::processEvents();
        return false;
    }
    window_.pause = false;
    return true;
}

void WindowBulkFront::end() { window_.close(); }

}  // namespace tolvane::platform
