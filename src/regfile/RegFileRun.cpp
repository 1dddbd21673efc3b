#include "regfile/RegFileRun.h"

#include <exception>

#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "regfile/ConnectionString.h"
#include "regfile/Messages.h"
#include "regfile/RegFileWriter.h"
#include "regfile/StoreConnection.h"
#include "regfile/EnginePath.h"
#include "regfile/NewRegFile.h"
#include "regfile/WriteAccess.h"

#include <filesystem>
#include <memory>

namespace tolvane::regfile {
namespace {

using platform::MsgIcon;

// Create's checks; null when the run must not start. The old file is never
// removed: it is held under its writer lock from here on and replaced in
// one step by the new file's first commit (NewRegFile), so declining the ID
// string question, or any failure before that commit, leaves it whole.
std::unique_ptr<NewRegFile> checkCreate(const QString& path, QStringView idString, RunFront& front) {
    if (path.size() < 3) {
        front.refused(text::kChooseFileName, text::kErrorTitle, MsgIcon::Error);
        return nullptr;
    }
    const bool exists = platform::pathKind(path) != platform::PathKind::Missing;
    if (exists && !front.confirmOverwrite(path)) return nullptr;
    if (trimmedIdString(idString).isEmpty() && !front.confirmEmptyIdString()) return nullptr;
    try {
        return std::make_unique<NewRegFile>(enginePath(path));
    } catch (const OldFileBusy&) {
        front.refused(text::kCannotRewrite, text::kErrorTitle, MsgIcon::Error);
    } catch (const std::exception& e) {
        front.refused(QString::fromUtf8(e.what()), text::kErrorTitle, MsgIcon::Error);
    }
    return nullptr;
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
    std::unique_ptr<NewRegFile> newFile;
    if (mode == RunMode::Create) {
        newFile = checkCreate(path, idString, front);
        if (!newFile) return RunOutcome::Refused;
    } else if (!checkAppend(path, front)) {
        return RunOutcome::Refused;
    }

    front.started(mode, grid.RowCount() - 1);
    RunOutcome outcome = RunOutcome::Failed;
    std::int64_t skipped = 0;
    try {
        if (mode == RunMode::Create) connection.close();
        connection.setConnectionString(ConnectionString::forFile(path));
        if (newFile) connection.openNew(std::move(newFile));  // the template, in place at the first commit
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
