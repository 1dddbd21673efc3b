#pragma once
// One create or append run, from its checks to its ending, without any
// window: the create/append window and tolvane-cli both run it, so the two
// cannot drift. What differs between them (how a question is answered, how
// progress is shown, where a message goes) is the front end's, behind
// RunFront; the window answers through platform::ui() and drives its
// progress window, the command line answers from its flags.
//
// Create: a file field of fewer than 3 characters is refused; an existing
// file is replaced only when the front end confirms; an empty trimmed ID
// string needs the front end's confirmation; then the old file is taken
// under its writer lock (refused with "Cannot rewrite a file! Still in
// use?" when another writer holds it). It is never removed: the new file,
// written beside it, replaces it in one step at its first commit, so a
// declined question or a failure before that commit leaves it whole, and a
// failure before it leaves no new file. Append: the file must open for
// reading and writing. Then both: started(), the guarded section (create:
// close the connection, the connection string, the template), writing(),
// the row loop with afterRow() after every row, and the ending: the
// connection closed, then finished().
#include <QString>
#include <QStringView>
#include <cstdint>

#include "platform/Ui.h"

namespace tolvane::keylist {
class KeyGrid;
}

namespace tolvane::regfile {

class EntryDigestSet;
class StoreConnection;
class StoreCommand;

enum class RunMode { Create, Append };

enum class RunOutcome {
    Refused,    // a check or question stopped it before anything was written (see message())
    Written,    // every row written and the file closed
    Cancelled,  // afterRow() stopped it; the rows written so far stay
    Failed,     // an error in the guarded section or the ending (see failed())
};

class RunFront {
public:
    virtual ~RunFront() = default;
    // A refusal before the run: the text, its title and icon as the window shows them.
    virtual void refused(const QString& text, const QString& title, platform::MsgIcon icon) = 0;
    // Create, a file at `path`: true to replace it.
    virtual bool confirmOverwrite(const QString& path) = 0;
    // Create, the trimmed ID string is empty: true to go on.
    virtual bool confirmEmptyIdString() = 0;
    // The checks passed; `rows` data rows are to be written.
    virtual void started(RunMode mode, int rows) = 0;
    // The connection string is set; the rows come next.
    virtual void writing() {}
    // After each row (1-based); false stops the run.
    virtual bool afterRow(RunMode mode, int row) = 0;
    // An error of the guarded section or of the ending, with its own message.
    virtual void failed(RunMode mode, const QString& message) = 0;
    // The ending, after the connection is closed: always called once a run
    // has started. `skipped`: rows left out because their entry was known.
    virtual void finished(RunMode mode, RunOutcome outcome, std::int64_t skipped) = 0;
};

// The texts of a mode: the progress caption, the cancel question and its
// title, the error title, the success message and its title.
struct RunTexts {
    const QString& caption;
    const QString& cancelQuestion;
    const QString& cancelTitle;
    const QString& errorTitle;
    const QString& successText;
    const QString& successTitle;
};
const RunTexts& runTexts(RunMode mode);

// Writes every data row of `grid` into the file at `path` through
// `connection`/`command` (which `command` is bound to); the ID string is
// trimmed here. With `skipKnown`, a row whose entry digest is in it is left
// out, and every row written is added to it (RegFileWriter::skipKnown).
RunOutcome runRegFile(RunMode mode, const keylist::KeyGrid& grid, const QString& path, QStringView idString,
                      StoreConnection& connection, StoreCommand& command, RunFront& front,
                      EntryDigestSet* skipKnown = nullptr);

}  // namespace tolvane::regfile
