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

// Runs `dialog` modally over the active window; true when a file was chosen.
bool runQtFileDialog(FileDialog& dialog);

}  // namespace tolvane::platform
