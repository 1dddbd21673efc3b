/*
 * A dialog that opens one registration file and then adds or deletes single keys in it, or runs
 * the key list check. Button1Click shows the chosen path in Edit1, counts the file's entries and
 * turns the three editing buttons on only if that works. Add and delete each ask for a key, test
 * write access to the path in Edit1, make a digest from the typed key and the ID string in
 * EPersonalKey, and report the outcome. Every operation reads the path and ID string afresh from
 * the two fields at the moment it runs.
 */
#include "regfile/gui/ERF.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "platform/Error.h"
#include "platform/RegularFile.h"
#include "platform/gui/ProgressWindow.h"
#include "platform/gui/WindowBulkFront.h"
#include "platform/gui/WindowFrame.h"
#include "regfile/EntryEditor.h"
#include "regfile/KeyListCheckFlow.h"
#include "regfile/Messages.h"
#include "regfile/WriteAccess.h"

TFERF* FERF = nullptr;

namespace regfile = tolvane::regfile;
namespace text = tolvane::regfile::text;
using tolvane::platform::MsgIcon;
using tolvane::platform::showMessage;

namespace {

// The typed key, or an empty text when the box was cancelled or left empty.
QString askKey(const QString& title) {
    const auto answer = tolvane::platform::ui().inputBox(title, text::kKeyPrompt, QString());
    // A cancelled box and an empty answer both give an empty text, and add and delete treat either
    // as "do nothing".
    return answer.ok ? answer.text : QString();
}

}  // namespace

TFERF::TFERF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FERF"));
    setWindowTitle(QStringLiteral("Registration file content"));

    auto* heading = new QLabel(QStringLiteral("Registration file"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    heading->setFont(headingFont);
    auto* subtitle = new QLabel(QStringLiteral("Add or delete single serial keys of a registration file."), this);

    auto* fileLabel = new QLabel(QStringLiteral("Encrypted registration file"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setMinimumWidth(360);
    Button1 = new QPushButton(QStringLiteral("Open..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));

    auto* idLabel = new QLabel(QStringLiteral("ID string (case sensitive)"), this);
    auto* idInfo = new QLabel(this);
    idInfo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    idInfo->setToolTip(QStringLiteral("The ID string is a unique name for one set of your serial keys."));
    EPersonalKey = new QLineEdit(this);
    EPersonalKey->setObjectName(QStringLiteral("EPersonalKey"));

    GAdd = new QPushButton(QStringLiteral("Add key..."), this);
    GAdd->setObjectName(QStringLiteral("GAdd"));
    GDelete = new QPushButton(QStringLiteral("Delete key..."), this);
    GDelete->setObjectName(QStringLiteral("GDelete"));
    GCheck = new QPushButton(QStringLiteral("Check key list..."), this);
    GCheck->setObjectName(QStringLiteral("GCheck"));
    // Until a file has been opened and counted, add, delete and check stay disabled.
    setEditing(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Edit1, 1);
    fileRow->addWidget(Button1);
    auto* idLabelRow = new QHBoxLayout;
    idLabelRow->addWidget(idLabel);
    idLabelRow->addWidget(idInfo);
    idLabelRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(GAdd);
    buttons->addWidget(GDelete);
    buttons->addWidget(GCheck);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(subtitle);
    layout->addSpacing(8);
    layout->addWidget(fileLabel);
    layout->addLayout(fileRow);
    layout->addLayout(idLabelRow);
    layout->addWidget(EPersonalKey);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    OpenDialog1.mode = tolvane::platform::FileDialog::Mode::Open;
    OpenDialog1.title = QStringLiteral("Open encrypted registration file");
    OpenDialog1.filter = QStringLiteral("All files (*.*)|*.*");
    // The key list check's two file dialogs are set up by the check's own code, not here.
    regfile::setUpKeyListDialogs(OpenKeyList, SaveMissingKeys);
    // Parented to this dialog, so it lives as long as the window and is reused by every check.
    CheckProgress = new tolvane::platform::ProgressWindow(this);
    CheckProgress->setObjectName(QStringLiteral("CheckProgress"));

    tolvane::platform::makeToolWindow(this);
    tolvane::platform::keepCentredOnScreen(this);

    connect(Button1, &QPushButton::clicked, this, &TFERF::Button1Click);
    connect(GAdd, &QPushButton::clicked, this, &TFERF::GAddClick);
    connect(GDelete, &QPushButton::clicked, this, &TFERF::GDeleteClick);
    connect(GCheck, &QPushButton::clicked, this, &TFERF::GCheckClick);
}

// Called with false by the constructor and after a failed open, and with true only after a
// successful count.
void TFERF::setEditing(bool enabled) {
    GAdd->setEnabled(enabled);
    GDelete->setEnabled(enabled);
    GCheck->setEnabled(enabled);
}

void TFERF::Button1Click() {
    // On cancel, Edit1 and the enabled state keep whatever the previous open left.
    if (!tolvane::platform::ui().runFileDialog(OpenDialog1)) return;
    // The path is shown before it is tested, so a rejected file stays visible in the field while
    // the buttons are disabled.
    Edit1->setText(OpenDialog1.fileName);
    // Whatever goes wrong, the user sees the one fixed text: the layer's own
    // message would only confuse (the file is simply not a registration file).
    std::int64_t count = 0;
    try {
        // A FIFO or a device would hold the engine's open up: refused at once.
        if (!tolvane::platform::regularFileProblem(Edit1->text()).empty()) throw tolvane::Error("not a regular file");
        count = regfile::countEntries(Edit1->text());
    } catch (const std::exception&) {
        showMessage(text::kNotRegFile, text::kRegFileTitle, MsgIcon::Error);
        setEditing(false);
        return;
    }
    // The count reported is the one just read; it is not refreshed after later adds or deletes.
    showMessage(text::openedMessage(count), text::kRegFileTitle, MsgIcon::Information);
    setEditing(true);
    // The next thing to type is the ID string (the file field is read-only).
    EPersonalKey->setFocus(Qt::OtherFocusReason);
}

// Errors of the database layer after the write-access test are not caught
// here: they reach the application's error display, the table object having
// been released by then.
void TFERF::GAddClick() {
    const QString key = askKey(text::kAddTitle);
    if (key.isEmpty()) return;
    const QString path = Edit1->text();
    // Testing before the digest and the database call means an unwritable file gives one warning
    // and is never opened by the entry layer.
    if (!regfile::canOpenForWriting(path)) {
        showMessage(text::kCannotWrite, text::kWriteErrorTitle, MsgIcon::Warning);
        return;
    }
    // The ID string is taken as typed, with no trimming, so a leading or trailing space changes
    // the digest.
    const auto digest = regfile::typedKeyDigest(key, EPersonalKey->text());
    // Only AlreadyExists counts as a failure; every other outcome is reported as added.
    if (regfile::addEntry(path, digest) == regfile::EntryOutcome::AlreadyExists)
        showMessage(text::kKeyExists, text::kAddTitle, MsgIcon::Error);
    else
        showMessage(text::kKeyAdded, text::kAddTitle, MsgIcon::Information);
}

void TFERF::GDeleteClick() {
    const QString key = askKey(text::kDeleteTitle);
    if (key.isEmpty()) return;
    const QString path = Edit1->text();
    if (!regfile::canOpenForWriting(path)) {
        showMessage(text::kCannotWrite, text::kDeleteErrorTitle, MsgIcon::Warning);
        return;
    }
    const auto digest = regfile::typedKeyDigest(key, EPersonalKey->text());
    // Only Deleted counts as success; every other outcome is reported as not found.
    if (regfile::deleteEntry(path, digest) == regfile::EntryOutcome::Deleted)
        showMessage(text::kKeyDeleted, text::kDeleteTitle, MsgIcon::Information);
    else
        showMessage(text::kKeyNotFound, text::kDeleteTitle, MsgIcon::Error);
}

void TFERF::GCheckClick() {
    // The front wraps CheckProgress only for this one call and is destroyed when the slot returns.
    tolvane::platform::WindowBulkFront front(*CheckProgress);
    // Both fields are read at click time, so edits to the ID string after opening take effect
    // here.
    regfile::runKeyListCheck(Edit1->text(), EPersonalKey->text(), OpenKeyList, SaveMissingKeys, front);
}
