#pragma once
// Drives the program's real file dialog (runQtFileDialog) on the offscreen
// platform from a timer while it runs modally.
#include <QFileDialog>
#include <QString>
#include <functional>

#include "platform/Ui.h"

namespace tolvane::platform {

// Runs `drive` on the file dialog once it is up, then lets runQtFileDialog
// return; the result is what the dialog answered.
bool runDriven(FileDialog& d, const std::function<void(QFileDialog&)>& drive);

// Types `name` into the dialog's file name field and accepts.
void typeAndAccept(QFileDialog& dialog, const QString& name);

}  // namespace tolvane::platform
