#include "platform/gui/QtFileDialog.h"

#include "platform/gui/DialogStateForTheRun.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QDateTime>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QSettings>
#include <algorithm>

namespace tolvane::platform {
namespace {

// Icons and type names from what a directory listing already knows (the kind
// of entry and its name), never from the file's contents. Qt's own provider
// asks the MIME database, which reads a file whose name says nothing: that
// read never ends on a FIFO without a writer or on files like /proc/kmsg,
// and it runs on the interface thread for every path the user types.
class ListingIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return icon(Drive);
        if (info.isDir()) return icon(Folder);
        return icon(File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QStringLiteral("Drive");
        if (info.isDir()) return QStringLiteral("Folder");
        if (!info.isFile()) return QStringLiteral("Special file");
        const QList<QMimeType> byName = mimeTypes_.mimeTypesForFileName(info.fileName());
        if (byName.isEmpty()) return QStringLiteral("File");
        return byName.constFirst().comment().isEmpty() ? byName.constFirst().name() : byName.constFirst().comment();
    }

private:
    QMimeDatabase mimeTypes_;
};

ListingIconProvider& listingIcons() {
    static ListingIconProvider provider;
    return provider;
}

// "*.*" is "every file" where file names need no dot; Qt would match it
// literally and hide every name without one.
QString qtPatterns(const QString& vclPatterns) {
    QStringList patterns = vclPatterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
        p = p.trimmed();
        if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    return patterns.join(QLatin1Char(' '));
}

// The extension to add to a typed name that has none, without "*." ("csv").
QString defaultExtension(const FileDialog& d) {
    QString ext = d.defaultExt;
    if (ext.startsWith(QLatin1String("*."))) ext = ext.mid(2);
    if (ext.startsWith(QLatin1Char('.'))) ext = ext.mid(1);
    return ext == QLatin1String("*") ? QString() : ext;
}

QWidget* ownerWindow() { return QApplication::activeWindow(); }

// The detail view's size and date columns start wide enough for what they
// show ("1,023.5 KiB", a date and time); Qt's defaults cut them ("46....KiB").
void widenDetailColumns(QFileDialog& dialog) {
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree) return;
    const QFontMetrics metrics(tree->font());
    const int padding = 3 * metrics.horizontalAdvance(QLatin1Char('M'));
    const QString sizeSample = QStringLiteral("1,023.5 KiB");
    const QString dateSample = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    const QString typeSample = QStringLiteral("Special file");
    QHeaderView* header = tree->header();
    const int widths[] = {metrics.horizontalAdvance(QLatin1Char('M')) * 14, metrics.horizontalAdvance(sizeSample) + padding,
                          metrics.horizontalAdvance(typeSample) + padding, metrics.horizontalAdvance(dateSample) + padding};
    int total = 0;
    for (int column = 0; column < 4; ++column) {
        header->resizeSection(column, widths[column]);
        total += widths[column];
    }
    // Room for all four beside the sidebar, without a horizontal scroll bar.
    const int missing = total + tree->verticalScrollBar()->sizeHint().width() + 2 * tree->frameWidth() - tree->width();
    if (missing > 0) dialog.resize(dialog.width() + missing, dialog.height());
}

}  // namespace

QStringList qtNameFilters(const QString& vclFilter) {
    const QStringList parts = vclFilter.split(QLatin1Char('|'));
    QStringList out;
    // The dialog hides each filter's last "(...)": that is where the patterns
    // it filters by go, so the description shows exactly as written.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QLatin1String(" (") + qtPatterns(parts[i + 1]) + QLatin1Char(')');
    return out;
}

void keepQtSettingsInMemory() {
    // A folder below a device file can be neither created nor read, so Qt's
    // settings objects (the file dialog's sidebar, history and last folder)
    // keep their values in memory for the run and find nothing at start.
    const QString nowhere = QStringLiteral("/dev/null/settings");
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, nowhere);
}

QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }

bool runQtFileDialog(FileDialog& d) {
    const bool save = d.mode == FileDialog::Mode::Save;
    const DialogStateForTheRun forTheRun;  // outlives the dialog, which saves its state as it goes
    QFileDialog dlg(ownerWindow(), d.title);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    dlg.setIconProvider(&listingIcons());
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(!save && d.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // We ask about replacing ourselves below, after the default extension is added.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setOption(QFileDialog::ReadOnly, false);
    dlg.setSizeGripEnabled(d.enableSizing);
    const QStringList filters = qtNameFilters(d.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        const int idx = std::clamp(d.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dlg.selectNameFilter(filters[idx]);
    }
    if (!d.fileName.isEmpty()) {
        const QFileInfo fi(d.fileName);
        if (fi.isAbsolute()) dlg.setDirectory(fi.absolutePath());
        dlg.selectFile(fi.fileName());
    }
    const QString ext = defaultExtension(d);
    // A save dialog adds the extension to any name typed without one; an open
    // dialog only to a name that does not exist as typed (below).
    if (save && !ext.isEmpty()) dlg.setDefaultSuffix(ext);

    // Once it is up and laid out, so that the view's width is known.
    QTimer::singleShot(0, &dlg, [&dlg] { widenDetailColumns(dlg); });
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
        QString path = QFileInfo(dlg.selectedFiles().constFirst()).absoluteFilePath();
        if (!save && !ext.isEmpty() && !QFileInfo::exists(path) && !QFileInfo(path).fileName().contains(QLatin1Char('.')))
            path += QLatin1Char('.') + ext;
        const QFileInfo fi(path);
        if (d.pathMustExist && !fi.absoluteDir().exists()) {
            QMessageBox::warning(&dlg, dlg.windowTitle(), QStringLiteral("The folder does not exist:\n%1").arg(shownPath(fi.absolutePath())));
            continue;
        }
        if (d.fileMustExist && !fi.exists()) {
            QMessageBox::warning(&dlg, dlg.windowTitle(), QStringLiteral("File not found:\n%1").arg(shownPath(path)));
            continue;
        }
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
        d.fileName = shownPath(path);
        const int chosen = static_cast<int>(dlg.nameFilters().indexOf(dlg.selectedNameFilter()));
        if (chosen >= 0) d.filterIndex = chosen + 1;
        return true;
    }
}

}  // namespace tolvane::platform
