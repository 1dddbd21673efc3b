#include "platform/gui/QtUi.h"

#include "platform/gui/ConnectionPrompt.h"
#include "platform/gui/QtFileDialog.h"
#include "platform/gui/WindowFrame.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace tolvane::platform {
namespace {

QMessageBox::Icon qtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Information: return QMessageBox::Information;
        case MsgIcon::Warning: return QMessageBox::Warning;
        case MsgIcon::Error: return QMessageBox::Critical;
        case MsgIcon::Question: return QMessageBox::Question;
        case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton qtButton(MsgResult r) {
    switch (r) {
        case MsgResult::Ok: return QMessageBox::Ok;
        case MsgResult::Cancel: return QMessageBox::Cancel;
        case MsgResult::Yes: return QMessageBox::Yes;
        case MsgResult::No: return QMessageBox::No;
        case MsgResult::None: break;
    }
    return QMessageBox::NoButton;
}

QMessageBox::StandardButtons qtButtons(MsgButtons b) {
    switch (b) {
        case MsgButtons::Ok: return QMessageBox::Ok;
        case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QWidget* ownerWindow() { return QApplication::activeWindow(); }

// Room a title bar takes besides the caption: the window icon, up to three
// buttons and the frame's padding, on the window managers tried.
constexpr int kTitleBarExtras = 120;

// A window manager cuts a caption that is wider than the window, and a box
// with a short text ("Are you sure you want to cancel?") is narrower than its
// title ("Generate encrypted registration file"): widen it to fit.
void fitTitle(QMessageBox& box) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

}  // namespace

QtUi::QtUi() {
    keepQtSettingsInMemory();
    keepModalWindowsOnScreen();
}

MsgResult QtUi::messageBox(const MessageBoxRequest& r) {
    QMessageBox box(qtIcon(r.icon), r.title, r.text, qtButtons(r.buttons), r.ownerless ? nullptr : ownerWindow());
    box.setDefaultButton(qtButton(r.defaultButton));
    fitTitle(box);
    switch (box.exec()) {
        case QMessageBox::Ok: return MsgResult::Ok;
        case QMessageBox::Cancel: return MsgResult::Cancel;
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        default: break;
    }
    // Closed by its close box or Escape.
    return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
}

bool QtUi::runFileDialog(FileDialog& d) { return runQtFileDialog(d); }

InputBoxResult QtUi::inputBox(const QString& title, const QString& prompt, const QString& initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(ownerWindow(), title, prompt, QLineEdit::Normal, initial, &ok);
    return ok ? InputBoxResult{true, text} : InputBoxResult{false, initial};
}

void QtUi::shellOpen(const QString& target) {
    // A name that exists as a file (relative to the working directory) opens as
    // that file; anything else is taken as an address, as the shell does.
    const QFileInfo fi(target);
    const QUrl url = fi.exists() ? QUrl::fromLocalFile(fi.absoluteFilePath()) : QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}

QString QtUi::connectionPrompt(const QString& initial) { return runConnectionPrompt(initial); }

}  // namespace tolvane::platform
