#pragma once
// "Check key list..." of the entry editing window, without the window: asks
// for a key list, checks every key against the registration file, reports
// how many are present and missing, and offers to save the missing ones as
// a key list. All questions and answers go through platform::ui().
#include <QString>

#include "platform/Ui.h"

namespace tolvane::regfile {

inline const QString kCheckTitle = QStringLiteral("Check key list");

// The key list is read as "Load CSV/TXT..." reads it; the entry digests are
// formed with `idString` exactly as typed, as "Add key..." forms them.
// `openKeys` and `saveMissing` are the window's dialogs, which remember the
// files last chosen.
void runKeyListCheck(const QString& regFile, const QString& idString, platform::FileDialog& openKeys,
                     platform::FileDialog& saveMissing);

// The settings of the two dialogs.
void setUpKeyListDialogs(platform::FileDialog& openKeys, platform::FileDialog& saveMissing);

}  // namespace tolvane::regfile
