#include "regfile/RegFileRun.h"

#include <exception>

#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "regfile/ConnectionString.h"
#include "regfile/Messages.h"
#include "regfile/RegFileWriter.h"
#include "regfile/StoreConnection.h"
#include "regfile/TemplateFile.h"
#include "regfile/WriteAccess.h"

#include <unistd.h>

namespace tolvane::regfile {
namespace {

using platform::MsgIcon;

// Create's checks; false when the run must not start.
bool checkCreate(const QString& path, QStringView idString, RunFront& front) {
    if (path.size() < 3) {
        front.refused(text::kChooseFileName, text::kErrorTitle, MsgIcon::Error);
        return false;
    }
    // The old file goes only once the run really starts: declining the ID
    // string question below must leave it where it is.
    const bool exists = platform::pathKind(path) != platform::PathKind::Missing;
    if (exists && !front.confirmOverwrite(path)) return false;
    if (trimmedIdString(idString).isEmpty() && !front.confirmEmptyIdString()) return false;
    if (exists && ::unlink(platform::nativePath(path).constData()) != 0) {
        front.refused(text::kCannotRewrite, text::kErrorTitle, MsgIcon::Error);
        return false;
    }
    return true;
}

bool checkAppend(const QString& path, RunFront& front) {
    if (canOpenForWriting(path)) return true;
    front.refused(text::kDiskWriteError, text::kWriteErrorTitle, MsgIcon::Warning);
    return false;
}

}  // namespace

const RunTexts& runTexts(RunMode mode) {
    static const RunTexts create{text::kGeneratingCaption, text::kCancelCreate, text::kCancelCreateTitle,
                                 text::kErrorTitle,        text::kCreated,      text::kCreatedTitle};
    static const RunTexts append{text::kUpdatingCaption, text::kCancelAppend, text::kCancelAppendTitle,
                                 text::kExceptionTitle,  text::kUpdated,      text::kUpdatedTitle};
    return mode == RunMode::Create ? create : append;
}

RunOutcome runRegFile(RunMode mode, const keylist::KeyGrid& grid, const QString& path, QStringView idString,
                      StoreConnection& connection, StoreCommand& command, RunFront& front,
                      EntryDigestSet* skipKnown) {
    const bool passed = mode == RunMode::Create ? checkCreate(path, idString, front) : checkAppend(path, front);
    if (!passed) return RunOutcome::Refused;

    front.started(mode, grid.RowCount() - 1);
    RunOutcome outcome = RunOutcome::Failed;
    std::int64_t skipped = 0;
    try {
        if (mode == RunMode::Create) {
            connection.close();
            writeTemplate(path);
        }
        connection.setConnectionString(ConnectionString::forFile(path));
        front.writing();
        RegFileWriter writer(command, trimmedIdString(idString));
        if (skipKnown) writer.skipKnown(*skipKnown);
        const bool complete = writer.writeRows(grid, [&](int row) { return front.afterRow(mode, row); });
        skipped = writer.skipped();
        outcome = complete ? RunOutcome::Written : RunOutcome::Cancelled;
    } catch (const std::exception& e) {
        front.failed(mode, QString::fromUtf8(messageOf(e)));
    }
    // Closing completes the file, so a failure here is still the run's error.
    try {
        connection.close();
    } catch (const std::exception& e) {
        front.failed(mode, QString::fromUtf8(messageOf(e)));
        outcome = RunOutcome::Failed;
    }
    front.finished(mode, outcome, skipped);
    return outcome;
}

}  // namespace tolvane::regfile
