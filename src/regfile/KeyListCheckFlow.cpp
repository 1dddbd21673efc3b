/*
 * Runs the key-list check from question to saved file. setUpKeyListDialogs configures the two
 * dialogs, and keyListCheckCounts formats the summary. runKeyListCheck confirms a blank ID string
 * and imports the chosen list into a KeyGrid. It then reads the registration file into an
 * EntryDigestSet and passes both to checkKeyList, with the bulk front showing progress.
 */
#include "regfile/KeyListCheckFlow.h"

#include <exception>

#include "keylist/ExportStream.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"
#include "regfile/KeyListCheck.h"
#include "regfile/Messages.h"

namespace tolvane::regfile {

using platform::MsgIcon;
using platform::MsgResult;

void setUpKeyListDialogs(platform::FileDialog& openKeys, platform::FileDialog& saveMissing) {
    openKeys.mode = platform::FileDialog::Mode::Open;
    openKeys.filter = QStringLiteral("All files (*.*)|*.*");
    openKeys.defaultExt = QStringLiteral("*.csv");
    saveMissing.mode = platform::FileDialog::Mode::Save;
    saveMissing.filter = QStringLiteral("TXT Files (*.txt)|*.txt");
    saveMissing.defaultExt = QStringLiteral("txt");
    saveMissing.fileName = QStringLiteral("Missing keys.txt");
    saveMissing.overwritePrompt = true;
    saveMissing.pathMustExist = true;
    saveMissing.hideReadOnly = true;
}

QString keyListCheckCounts(const QString& idString, std::int64_t checked, std::int64_t present,
                           std::int64_t missing) {
    return QStringLiteral("ID string: \"%1\"\nKeys checked: %2\nIn the registration file: %3\nMissing: %4")
        .arg(idString)
        .arg(checked)
        .arg(present)
        .arg(missing);
}

void runKeyListCheck(const QString& regFile, const QString& idString, platform::FileDialog& openKeys,
                     platform::FileDialog& saveMissing, platform::BulkFront& front) {
    // Only an all-blank ID string is asked about, while the check itself uses idString untrimmed.
    if (idString.trimmed().isEmpty() && !front.confirm(kCheckEmptyIdString, text::kWarningTitle, MsgResult::Yes))
        return;
    if (!platform::ui().runFileDialog(openKeys)) return;
    keylist::KeyGrid keys;
    if (!keylist::runImport(keys, openKeys.fileName)) return;
    // The first grid row is not counted, so a grid of 10 rows reports 9 keys checked.
    const std::int64_t rows = keys.RowCount() - 1;
    front.begin({kCheckingCaption, kCancelCheck, kCheckTitle}, rows);
    KeyListCheck result;
    try {
        // Anything but a regular file is refused before reading. That refusal and every other
        // exception from reading or checking end in the same not-a-registration-file message.
        if (!platform::regularFileProblem(regFile).empty()) throw Error("not a regular file");
        const EntryDigestSet entries = EntryDigestSet::readFile(regFile);
        result = checkKeyList(keys, entries, idString, [&](std::int64_t done) { return front.advance(done); });
    } catch (const std::exception&) {
        // The progress is ended on both paths before any message is shown.
        front.end();
        front.tell(text::kNotRegFile, text::kRegFileTitle, MsgIcon::Error);
        return;
    }
    front.end();
    // complete is false only when the progress callback returned false.
    if (!result.complete) return;
    const QString counts = keyListCheckCounts(idString, rows, result.present, result.missing());
    // With nothing missing there is nothing to save, so only the counts are shown.
    if (result.missing() == 0) {
        front.tell(counts, kCheckTitle, MsgIcon::Information);
        return;
    }
    if (!front.confirm(counts + QStringLiteral("\n\nSave the missing keys as a key list?"), kCheckTitle, MsgResult::Yes))
        return;
    if (!platform::ui().runFileDialog(saveMissing)) return;
    // Write failures are reported with the exception's own text, not with the read-error message.
    try {
        keylist::TextFileWriter out(saveMissing.fileName);
        keylist::writePlainTextExport(keys, result.missingRows, out);
    } catch (const std::exception& e) {
        front.tell(QString::fromUtf8(e.what()), kCheckTitle, MsgIcon::Error);
    }
}

}  // namespace tolvane::regfile
