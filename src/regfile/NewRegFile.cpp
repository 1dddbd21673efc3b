#include "regfile/NewRegFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "keylist/KeyGrid.h"
#include "platform/WindowFrame.h"
#include "regfile/DM.h"
#include "regfile/GenerateProgress.h"
#include "regfile/Messages.h"
#include "regfile/RegFileWriter.h"
#include "regfile/TemplateFile.h"
#include "regfile/WriteAccess.h"

TFNewRegFile* FNewRegFile = nullptr;

namespace text = tolvane::regfile::text;
using tolvane::platform::MsgButtons;
using tolvane::platform::MsgIcon;
using tolvane::platform::MsgResult;
using tolvane::platform::showMessage;

// What differs between create and append once the checks have passed.
struct TFNewRegFile::RunMode {
    bool createsFile;
    const QString& caption;
    const QString& cancelQuestion;
    const QString& cancelTitle;
    const QString& errorTitle;
    const QString& successText;
    const QString& successTitle;
};

namespace {

// Every 1000th row the message loop runs once: the progress window repaints
// and a click on its "x" gets handled.
constexpr int kMessageLoopEvery = 1000;

}  // namespace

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
    EIDString = new QLineEdit(QStringLiteral("FullVersion"), this);
    EIDString->setObjectName(QStringLiteral("EIDString"));

    GGen = new QPushButton(QStringLiteral("Generate"), this);
    GGen->setObjectName(QStringLiteral("GGen"));
    GUpd = new QPushButton(QStringLiteral("Append"), this);
    GUpd->setObjectName(QStringLiteral("GUpd"));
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
    SaveDialog1.pathMustExist = true;
    SaveDialog1.overwritePrompt = false;  // create asks about overwriting itself

    tolvane::platform::makeToolWindow(this);
    tolvane::platform::keepCentredOnScreen(this);

    connect(EFileNameButton, &QToolButton::clicked, this, &TFNewRegFile::EFileNameButtonClick);
    connect(GGen, &QPushButton::clicked, this, &TFNewRegFile::GGenClick);
    connect(GUpd, &QPushButton::clicked, this, &TFNewRegFile::GUpdClick);
}

void TFNewRegFile::EFileNameButtonClick() {
    if (tolvane::platform::ui().runFileDialog(SaveDialog1)) EFileName->setText(SaveDialog1.fileName);
}

void TFNewRegFile::GGenClick() {
    FProgress->pause = false;
    const QString path = EFileName->text();
    if (path.size() < 3) {
        showMessage(text::kChooseFileName, text::kErrorTitle, MsgIcon::Error);
        return;
    }
    // The old file goes only once the run really starts: answering No to the
    // ID string question below must leave it where it is.
    bool replaceExisting = false;
    if (QFileInfo::exists(path)) {
        if (showMessage(path + text::kOverwriteSuffix, text::kOverwriteTitle, MsgIcon::Warning, MsgButtons::YesNo,
                        MsgResult::No) != MsgResult::Yes)
            return;
        replaceExisting = true;
    }
    if (tolvane::regfile::trimmedIdString(EIDString->text()).isEmpty() &&
        showMessage(text::kEmptyIdString, text::kWarningTitle, MsgIcon::Warning, MsgButtons::YesNo,
                    MsgResult::Yes) != MsgResult::Yes)
        return;
    if (replaceExisting && !QFile::remove(path)) {
        showMessage(text::kCannotRewrite, text::kErrorTitle, MsgIcon::Error);
        return;
    }
    run(createMode(), path);
}

void TFNewRegFile::GUpdClick() {
    FProgress->pause = false;
    const QString path = EFileName->text();
    if (!tolvane::regfile::canOpenForWriting(path)) {
        showMessage(text::kDiskWriteError, text::kWriteErrorTitle, MsgIcon::Warning);
        return;
    }
    run(appendMode(), path);
}

void TFNewRegFile::run(const RunMode& mode, const QString& path) {
    auto& grid = tolvane::keylist::mainKeyGrid();
    hide();
    FProgress->P1->setMax(grid.RowCount() - 1);
    FProgress->P1->setPosition(0);
    FProgress->LCaption->setText(mode.caption);
    QCoreApplication::processEvents();
    FProgress->show();

    bool succeeded = false;
    try {
        if (mode.createsFile) {
            DM1->C2.close();
            tolvane::regfile::writeTemplate(path);
        }
        DM1->C2.setConnectionString(tolvane::regfile::ConnectionString::forFile(path));
        setEnabled(false);
        succeeded = writeGridRows(mode);
    } catch (const std::exception& e) {
        // Append counts a failed run as cancelled; either way no success message.
        showMessage(QString::fromUtf8(e.what()), mode.errorTitle, MsgIcon::Error);
    }
    finishRun(mode, succeeded);
}

bool TFNewRegFile::writeGridRows(const RunMode& mode) {
    tolvane::regfile::RegFileWriter writer(DM1->AC1, tolvane::regfile::trimmedIdString(EIDString->text()));
    return writer.writeRows(tolvane::keylist::mainKeyGrid(), [&](int row) {
        FProgress->P1->setPosition(row);
        if (row % kMessageLoopEvery == 0) QCoreApplication::processEvents();
        if (!FProgress->pause) return true;
        if (showMessage(mode.cancelQuestion, mode.cancelTitle, MsgIcon::Warning, MsgButtons::YesNo, MsgResult::No) ==
            MsgResult::Yes) {
            FProgress->P1->setPosition(0);
            QCoreApplication::processEvents();
            return false;
        }
        FProgress->pause = false;
        return true;
    });
}

void TFNewRegFile::finishRun(const RunMode& mode, bool succeeded) {
    // Closing completes the file, so a failure here is still the run's error.
    try {
        DM1->C2.close();
    } catch (const std::exception& e) {
        showMessage(QString::fromUtf8(e.what()), mode.errorTitle, MsgIcon::Error);
        succeeded = false;
    }
    FProgress->close();
    setEnabled(true);
    if (succeeded) showMessage(mode.successText, mode.successTitle, MsgIcon::Information);
    close();
}

const TFNewRegFile::RunMode& TFNewRegFile::createMode() {
    static const RunMode m{true,
                                         text::kGeneratingCaption,
                                         text::kCancelCreate,
                                         text::kCancelCreateTitle,
                                         text::kErrorTitle,
                                         text::kCreated,
                                         text::kCreatedTitle};
    return m;
}

const TFNewRegFile::RunMode& TFNewRegFile::appendMode() {
    static const RunMode m{false,
                                         text::kUpdatingCaption,
                                         text::kCancelAppend,
                                         text::kCancelAppendTitle,
                                         text::kExceptionTitle,
                                         text::kUpdated,
                                         text::kUpdatedTitle};
    return m;
}
