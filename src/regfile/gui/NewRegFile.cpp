/*
 * A dialog that collects a target file and an ID string and then runs create or append over the
 * main key grid through runRegFile. The run reports back through WindowFront, which forwards
 * questions, progress and messages to the shared FProgress window and hides, disables, re-enables
 * and finally closes this dialog. showEvent picks the default button from whichever of GGen and
 * GUpd is visible. FProgress must already exist when a run starts, because WindowFront binds to
 * it.
 */
#include "regfile/gui/NewRegFile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "keylist/KeyGrid.h"
#include "platform/gui/WindowBulkFront.h"
#include "platform/gui/WindowFrame.h"
#include "regfile/DM.h"
#include "regfile/gui/GenerateProgress.h"
#include "regfile/Messages.h"
#include "regfile/RegFileRun.h"

TFNewRegFile* FNewRegFile = nullptr;

namespace text = tolvane::regfile::text;
using tolvane::platform::MsgIcon;
using tolvane::platform::MsgResult;

namespace {

// Every 1000th row the message loop runs once: the progress window repaints
// and a click on its "x" gets handled.
constexpr int kMessageLoopEvery = 1000;

// Keeps just the caption, cancel question and cancel title of the mode's texts; the error and
// success texts are read separately in failed and finished.
tolvane::platform::BulkRunTexts bulkTexts(tolvane::regfile::RunMode mode) {
    const auto& texts = tolvane::regfile::runTexts(mode);
    return {texts.caption, texts.cancelQuestion, texts.cancelTitle};
}

}  // namespace

// The window's side of a run: the bulk runs' window front (questions,
// progress window, messages), and this window hidden, disabled and closed.
class TFNewRegFile::WindowFront : public tolvane::regfile::RunFront {
    using RunMode = tolvane::regfile::RunMode;
    using RunOutcome = tolvane::regfile::RunOutcome;

public:
    // The bulk front drives the global FProgress and runs the message loop once every
    // kMessageLoopEvery rows.
    explicit WindowFront(TFNewRegFile& window) : window_(window), bulk_(*FProgress, kMessageLoopEvery) {}

    void refused(const QString& message, const QString& title, MsgIcon icon) override {
        bulk_.tell(message, title, icon);
    }
    bool confirmOverwrite(const QString& path) override {
        // The question is the chosen path followed by the overwrite suffix; overwrite passes No as
        // its answer argument, where the empty-ID question passes Yes.
        return bulk_.confirm(path + text::kOverwriteSuffix, text::kOverwriteTitle, MsgResult::No);
    }
    bool confirmEmptyIdString() override {
        return bulk_.confirm(text::kEmptyIdString, text::kWarningTitle, MsgResult::Yes);
    }
    void started(RunMode mode, int rows) override {
        // The dialog hides before the progress window appears, so only the progress window is on
        // screen during the run.
        window_.hide();
        bulk_.begin(bulkTexts(mode), rows);
    }
    // Disabled from the start of writing until finished re-enables it.
    void writing() override { window_.setEnabled(false); }
    // The row number goes to the progress bar, and advance's bool result is handed straight back
    // to the run.
    bool afterRow(RunMode, int row) override { return bulk_.advance(row); }
    void failed(RunMode mode, const QString& message) override {
        // Append counts a failed run as cancelled; either way no success message.
        bulk_.tell(message, tolvane::regfile::runTexts(mode).errorTitle, MsgIcon::Error);
    }
    // The count is ignored; only a Written outcome gets the success message, and the dialog closes
    // whatever the outcome.
    void finished(RunMode mode, RunOutcome outcome, std::int64_t) override {
        bulk_.end();
        window_.setEnabled(true);
        const auto& texts = tolvane::regfile::runTexts(mode);
        if (outcome == RunOutcome::Written) bulk_.tell(texts.successText, texts.successTitle, MsgIcon::Information);
        window_.close();
    }

private:
    TFNewRegFile& window_;
    tolvane::platform::WindowBulkFront bulk_;
};

TFNewRegFile::TFNewRegFile(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FNewRegFile"));
    setWindowTitle(QStringLiteral("New registration file"));

    LHeading = new QLabel(QStringLiteral("Registration file"), this);
    QFont headingFont = LHeading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    LHeading->setFont(headingFont);
    Label1 = new QLabel(QStringLiteral("Create a new registration file."), this);

    auto* fileLabel = new QLabel(QStringLiteral("Filename"), this);
    EFileName = new QLineEdit(this);
    EFileName->setObjectName(QStringLiteral("EFileName"));
    EFileName->setReadOnly(true);
    EFileName->setMinimumWidth(360);
    EFileNameButton = new QToolButton(this);
    EFileNameButton->setText(QStringLiteral("..."));

    auto* idLabel = new QLabel(QStringLiteral("ID string (case-sensitive)"), this);
    auto* idInfo = new QLabel(this);
    idInfo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    idInfo->setToolTip(QStringLiteral("The ID string is a unique name for one set of your serial keys."));
    // Pre-filled with FullVersion, the same default ID string the key table settings use.
    EIDString = new QLineEdit(QStringLiteral("FullVersion"), this);
    EIDString->setObjectName(QStringLiteral("EIDString"));

    GGen = new QPushButton(QStringLiteral("Generate"), this);
    GGen->setObjectName(QStringLiteral("GGen"));
    GUpd = new QPushButton(QStringLiteral("Append"), this);
    GUpd->setObjectName(QStringLiteral("GUpd"));
    // Hidden until the caller picks append; with the defaults only Generate shows, so showEvent
    // makes it the default.
    GUpd->setVisible(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(0);
    fileRow->addWidget(EFileName, 1);
    fileRow->addWidget(EFileNameButton);
    auto* idLabelRow = new QHBoxLayout;
    idLabelRow->addWidget(idLabel);
    idLabelRow->addWidget(idInfo);
    idLabelRow->addStretch(1);
    // Both buttons share one place; the opening command shows exactly one.
    auto* buttons = new QGridLayout;
    buttons->setColumnStretch(0, 1);
    buttons->addWidget(GGen, 0, 1);
    buttons->addWidget(GUpd, 0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LHeading);
    layout->addWidget(Label1);
    layout->addSpacing(8);
    layout->addWidget(fileLabel);
    layout->addLayout(fileRow);
    layout->addLayout(idLabelRow);
    layout->addWidget(EIDString);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    SaveDialog1.mode = tolvane::platform::FileDialog::Mode::Save;
    SaveDialog1.title = QStringLiteral("Select a filename");
    SaveDialog1.filter = QStringLiteral("Any file (*.*)|*.*");
    // Only a folder that exists can be chosen, while the file itself may be new.
    SaveDialog1.pathMustExist = true;
    SaveDialog1.overwritePrompt = false;  // create asks about overwriting itself

    tolvane::platform::makeToolWindow(this);
    tolvane::platform::keepCentredOnScreen(this);

    connect(EFileNameButton, &QToolButton::clicked, this, &TFNewRegFile::EFileNameButtonClick);
    connect(GGen, &QPushButton::clicked, this, &TFNewRegFile::GGenClick);
    connect(GUpd, &QPushButton::clicked, this, &TFNewRegFile::GUpdClick);
}

void TFNewRegFile::showEvent(QShowEvent* event) {
    // Append mode needs GUpd visible and GGen hidden; if both are visible, GGen stays the default.
    const bool append = GUpd->isVisibleTo(this) && !GGen->isVisibleTo(this);
    GGen->setDefault(!append);
    GUpd->setDefault(append);
    QDialog::showEvent(event);
}

void TFNewRegFile::EFileNameButtonClick() {
    if (tolvane::platform::ui().runFileDialog(SaveDialog1)) EFileName->setText(SaveDialog1.fileName);
}

void TFNewRegFile::GGenClick() { run(tolvane::regfile::RunMode::Create); }

void TFNewRegFile::GUpdClick() { run(tolvane::regfile::RunMode::Append); }

void TFNewRegFile::run(tolvane::regfile::RunMode mode) {
    // Clears any pause flag left on the shared progress window by an earlier run before this run
    // starts.
    FProgress->pause = false;
    // The front lives on the stack for exactly one run, so no state is carried from one run to the
    // next.
    WindowFront front(*this);
    tolvane::regfile::runRegFile(mode, tolvane::keylist::mainKeyGrid(), EFileName->text(), EIDString->text(), DM1->C2,
                                 DM1->AC1, front);
}
