/*
 * Carries out the user-interface calls with Qt widgets: message boxes, file dialogs, text input,
 * opening a file or address with the desktop, and the connection prompt. Small switch helpers map
 * this code's own icons and buttons onto Qt's. Dialogs take the active window as parent. Filters
 * written as alternating description|pattern parts become Qt's ';;'-separated name filters. The
 * file dialog keeps its own checking loop, so that its checks see the final path.
 */
#include "platform/QtUi.h"

#include "platform/ConnectionPrompt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace tolvane::platform {
namespace {

// MsgIcon::None, or any value not listed, gives NoIcon.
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

// MsgResult::None gives NoButton, which matches no button in the box.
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
    // A value outside the enum falls back to a single Ok.
    return QMessageBox::Ok;
}

// activeWindow is null when no window of the application is active, and a dialog then has no
// parent.
QWidget* ownerWindow() { return QApplication::activeWindow(); }

}  // namespace

// Parts are read in pairs, and a trailing odd part is dropped. For example,
// "Text|*.txt;*.csv|All|*.*" gives "Text (*.txt *.csv);;All (*.*)". A description that already
// holds "(*.txt *.csv)" is kept as it is.
QString qtFilterFromVcl(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << (desc.contains(QLatin1Char('(') + patterns + QLatin1Char(')'))
                    ? desc
                    : desc + QLatin1String(" (") + patterns + QLatin1Char(')'));
    }
    return out.join(QLatin1String(";;"));
}

MsgResult QtUi::messageBox(const MessageBoxRequest& r) {
    QMessageBox box(qtIcon(r.icon), r.title, r.text, qtButtons(r.buttons), r.ownerless ? nullptr : ownerWindow());
    box.setDefaultButton(qtButton(r.defaultButton));
    // exec returns the StandardButton that was clicked. Any other value goes on to the close case
    // below, where a YesNo box, which has no Cancel, answers No.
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

bool QtUi::runFileDialog(FileDialog& d) {
    const bool save = d.mode == FileDialog::Mode::Save;
    QFileDialog dlg(ownerWindow(), d.title);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save || !d.fileMustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!save && d.fileMustExist) dlg.setFileMode(QFileDialog::ExistingFile);
    // We ask about replacing ourselves below, after the default extension is added.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setOption(QFileDialog::ReadOnly, false);
    dlg.setSizeGripEnabled(d.enableSizing);
    // The filters are built from d.filter and split again, so an empty or malformed filter leaves
    // the dialog without any.
    const QStringList filters = qtFilterFromVcl(d.filter).split(QLatin1String(";;"), Qt::SkipEmptyParts);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // filterIndex is 1-based and clamped: with two filters, 0 selects the first and 5 the
        // second.
        const int idx = std::clamp(d.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dlg.selectNameFilter(filters[idx]);
    }
    if (!d.fileName.isEmpty()) {
        const QFileInfo fi(d.fileName);
        // Only an absolute name sets the folder; a relative one keeps the dialog's default folder
        // and preselects its file name alone.
        if (fi.isAbsolute()) dlg.setDirectory(fi.absolutePath());
        dlg.selectFile(fi.fileName());
    }
    QString ext = d.defaultExt;
    // "*.txt" becomes "txt"; an empty extension or "*" sets no default suffix.
    if (ext.startsWith(QLatin1String("*."))) ext = ext.mid(2);
    if (!ext.isEmpty() && ext != QLatin1String("*")) dlg.setDefaultSuffix(ext);

    // A failed check warns and reopens the same dialog with its folder and selection, until a path
    // passes or the user cancels.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
        const QString path = QFileInfo(dlg.selectedFiles().constFirst()).absoluteFilePath();
        const QFileInfo fi(path);
        if (d.pathMustExist && !fi.absoluteDir().exists()) {
            QMessageBox::warning(&dlg, dlg.windowTitle(), QStringLiteral("The folder does not exist:\n%1").arg(fi.absolutePath()));
            continue;
        }
        if (d.fileMustExist && !fi.exists()) {
            QMessageBox::warning(&dlg, dlg.windowTitle(), QStringLiteral("File not found:\n%1").arg(path));
            continue;
        }
        // The replace prompt defaults to No; the create prompt below defaults to Yes.
        if (save && d.overwritePrompt && fi.exists() &&
            QMessageBox::warning(&dlg, dlg.windowTitle(),
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(fi.fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            continue;
        if (d.createPrompt && !fi.exists() &&
            QMessageBox::question(&dlg, dlg.windowTitle(),
                                  QStringLiteral("%1 does not exist.\nDo you want to create it?").arg(fi.fileName()),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
            continue;
        d.fileName = path;
        const QStringList chosenFilters = dlg.nameFilters();
        // Written back 1-based; when the selected filter is not in the list, the given index
        // stays.
        const int chosen = static_cast<int>(chosenFilters.indexOf(dlg.selectedNameFilter()));
        if (chosen >= 0) d.filterIndex = chosen + 1;
        return true;
    }
}

InputBoxResult QtUi::inputBox(const QString& title, const QString& prompt, const QString& initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(ownerWindow(), title, prompt, QLineEdit::Normal, initial, &ok);
    // On cancel, the initial text comes back with false.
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
