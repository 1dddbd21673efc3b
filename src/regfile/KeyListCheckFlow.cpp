#include "regfile/KeyListCheckFlow.h"

#include <exception>

#include "keylist/ExportStream.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "regfile/KeyListCheck.h"
#include "regfile/Messages.h"

namespace tolvane::regfile {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::showMessage;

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

void runKeyListCheck(const QString& regFile, const QString& idString, platform::FileDialog& openKeys,
                     platform::FileDialog& saveMissing) {
    if (!platform::ui().runFileDialog(openKeys)) return;
    keylist::KeyGrid keys;
    if (!keylist::runImport(keys, openKeys.fileName)) return;
    EntryDigestSet entries;
    try {
        entries = EntryDigestSet::readFile(regFile);
    } catch (const std::exception&) {
        showMessage(text::kNotRegFile, text::kRegFileTitle, MsgIcon::Error);
        return;
    }
    const KeyListCheck result = checkKeyList(keys, entries, idString);
    const QString counts = QStringLiteral("Keys checked: %1\nIn the registration file: %2\nMissing: %3")
                               .arg(keys.RowCount() - 1)
                               .arg(result.present)
                               .arg(result.missing());
    if (result.missing() == 0) {
        showMessage(counts, kCheckTitle, MsgIcon::Information);
        return;
    }
    platform::MessageBoxRequest ask;
    ask.text = counts + QStringLiteral("\n\nSave the missing keys as a key list?");
    ask.title = kCheckTitle;
    ask.icon = MsgIcon::Warning;
    ask.buttons = MsgButtons::YesNo;
    ask.defaultButton = MsgResult::Yes;
    if (platform::ui().messageBox(ask) != MsgResult::Yes) return;
    if (!platform::ui().runFileDialog(saveMissing)) return;
    try {
        keylist::TextFileWriter out(saveMissing.fileName);
        keylist::writePlainTextExport(keys, result.missingRows, out);
    } catch (const std::exception& e) {
        showMessage(QString::fromUtf8(e.what()), kCheckTitle, MsgIcon::Error);
    }
}

}  // namespace tolvane::regfile
