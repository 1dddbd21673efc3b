#pragma once
// "Check key list..." of the entry editing window, without the window: asks
// for a key list, checks every key against the registration file, reports
// how many are present and missing, and offers to save the missing ones as
// a key list. The file dialogs go through platform::ui(); the questions,
// the progress (with its cancel) and the messages through the bulk front.
#include <QString>
#include <cstdint>

#include "platform/BulkRun.h"
#include "platform/Ui.h"

namespace tolvane::regfile {

inline const QString kCheckTitle = QStringLiteral("Check key list");
inline const QString kCheckEmptyIdString = QStringLiteral(
    "ID string is empty! Keys whose entries were made with an ID string (such as \"FullVersion\") will all be "
    "reported as missing.\n\nAre you sure you want to continue?");
inline const QString kCheckingCaption = QStringLiteral("Checking key list...");
inline const QString kCancelCheck = QStringLiteral("Are you sure you want to stop checking the key list?");

// The result: the ID string used (in quotes, so that blanks show), the counts.
QString keyListCheckCounts(const QString& idString, std::int64_t checked, std::int64_t present,
                           std::int64_t missing);

// The key list is read as "Load CSV/TXT..." reads it; the entry digests are
// formed with `idString` exactly as typed, as "Add key..." forms them.
// An ID string that is empty (or only blanks) is confirmed first. `openKeys`
// and `saveMissing` are the window's dialogs, which remember the files last
// chosen. A check stopped through the front shows nothing more.
void runKeyListCheck(const QString& regFile, const QString& idString, platform::FileDialog& openKeys,
                     platform::FileDialog& saveMissing, platform::BulkFront& front);

// The settings of the two dialogs.
void setUpKeyListDialogs(platform::FileDialog& openKeys, platform::FileDialog& saveMissing);

}  // namespace tolvane::regfile
