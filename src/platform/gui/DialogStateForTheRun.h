#pragma once
// Qt's file dialog keeps its history, last folder and column layout in the
// settings of "QtProject", shared by every Qt program of the user. On Linux
// keepQtSettingsInMemory() keeps them in memory; on Windows those settings
// are the registry, which no path redirects, so the dialog would remember
// our folders across runs (and show other programs' ones). This program
// keeps no settings: while one of these lives, the dialog's state is this
// run's; when it goes, the state is kept in memory for the next dialog and
// the settings are put back exactly as they were found.
#include <QVariantMap>

namespace tolvane::platform {

class DialogStateForTheRun {
public:
    DialogStateForTheRun();
    ~DialogStateForTheRun();
    DialogStateForTheRun(const DialogStateForTheRun&) = delete;
    DialogStateForTheRun& operator=(const DialogStateForTheRun&) = delete;

private:
    QVariantMap found_;  // what the settings held before
};

}  // namespace tolvane::platform
