/*
 * Drives the program's real file dialog inside its modal loop: a zero-delay timer hands the active
 * QFileDialog to the caller's steps, and runQtFileDialog's result is returned.
 */
#include "FileDialogDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include "platform/gui/QtFileDialog.h"

namespace tolvane::platform {

bool runDriven(FileDialog& d, const std::function<void(QFileDialog&)>& drive) {
    // Queued before the blocking call, so it fires once the dialog's loop is running.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog is showing";
            return;
        }
        drive(*dialog);
    });
    return runQtFileDialog(d);
}

void typeAndAccept(QFileDialog& dialog, const QString& name) {
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    QMetaObject::invokeMethod(&dialog, "accept");
}

}  // namespace tolvane::platform
