#pragma once
// The open and save dialogs behind Ui::runFileDialog, built on Qt's own
// (non-native) file dialog, with three things made to work as on the
// program's home platform:
//  - a pattern "*.*" matches every file, names without a dot included;
//  - nothing the dialog remembers (folders, history, sidebar, view) goes to
//    disk: it lasts for the run only;
//  - the dialog never reads a file's contents to pick an icon or a type name,
//    so a FIFO, a device or a file under /proc in a listed folder cannot
//    block the interface thread.
#include <QStringList>

#include "platform/Ui.h"

namespace tolvane::platform {

// "Desc|*.txt|Desc2|*.sql;*.log" as the Qt name filters of the dialog: each
// shows its description exactly as given, and filters by its patterns, with
// "*.*" meaning every file.
QStringList qtNameFilters(const QString& vclFilter);

// Points Qt's settings files (where its file dialog keeps its state) at a
// place that can be neither created nor read, so they stay in memory. Call
// before the first dialog; QtUi does so when it is created.
void keepQtSettingsInMemory();

// A path as the user sees it: in the system's own form (backslashes on
// Windows). The file dialogs give their choice this way, so the fields they
// fill and the messages that quote them show it so too; Qt takes either.
QString shownPath(const QString& path);

// Runs `dialog` modally over the active window; true when a file was chosen
// (its path as shownPath() gives it).
bool runQtFileDialog(FileDialog& dialog);

}  // namespace tolvane::platform
