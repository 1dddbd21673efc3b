/*
 * Builds the key generator dialog and runs one generation request when "Generate" is clicked.
 * GGenClick checks the format and count, asks before replacing a grid that holds keys, then begins
 * the progress window and disables the dialog's controls while it reads the optional avoidance
 * file through avoidanceSource and generates the grid, passing each count done to the progress
 * window. A scope guard ends the progress and re-enables the controls on every exit from that
 * block, exceptions included. A run that yields no grid changes nothing; a finished one replaces
 * the main key grid and accepts the dialog. running_ links GGenClick, setRunning and reject, so a
 * run can neither start twice nor be closed under way.
 */
#include "keylist/gui/KeyGen.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "keylist/GeneratedKeys.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"
#include "platform/gui/ProgressWindow.h"
#include "platform/gui/WindowBulkFront.h"
#include "platform/gui/WindowFrame.h"

TFKeyGen* FKeyGen = nullptr;

namespace keylist = tolvane::keylist;
using tolvane::platform::MsgIcon;
using tolvane::platform::showMessage;

namespace {

const QString kTitle = QStringLiteral("Generate keys");
const QString kCaption = QStringLiteral("Generating keys...");
const QString kCancelQuestion = QStringLiteral("Are you sure you want to stop generating keys?");

// The count gets English group separators and the words follow its number: 1 gives "1 key ...
// Replace it", 12000 gives "12,000 keys ... Replace them".
QString replaceQuestion(int keys) {
    return QStringLiteral("The grid holds %1 %2.\n\nReplace %3 with the new keys?")
        .arg(QLocale(QLocale::English).toString(keys), keys == 1 ? QStringLiteral("key") : QStringLiteral("keys"),
             keys == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

// The range starts at 1, so no spin box can hold zero or a negative value.
QSpinBox* spinBox(QWidget* parent, const char* name, int maximum, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(1, maximum);
    box->setValue(value);
    box->setGroupSeparatorShown(true);
    return box;
}

}  // namespace

TFKeyGen::TFKeyGen(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FKeyGen"));
    setWindowTitle(kTitle);

    auto* heading = new QLabel(QStringLiteral("Serial keys"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    heading->setFont(headingFont);
    auto* subtitle = new QLabel(QStringLiteral("Generate new serial keys from a secure random source."), this);

    // The maximums are the library's own limits; the count's limit is cast because QSpinBox works
    // in int.
    ECount = spinBox(this, "ECount", static_cast<int>(keylist::kMaxGeneratedKeys), 1000);
    EGroups = spinBox(this, "EGroups", keylist::kMaxKeyGroups, 3);
    ELength = spinBox(this, "ELength", keylist::kMaxKeyGroupLength, 5);
    EAlphabet = new QLineEdit(QString::fromLatin1(keylist::kDefaultKeyAlphabet), this);
    EAlphabet->setObjectName(QStringLiteral("EAlphabet"));
    EAlphabet->setMinimumWidth(300);

    EAvoidFile = new QLineEdit(this);
    EAvoidFile->setObjectName(QStringLiteral("EAvoidFile"));
    EAvoidFile->setPlaceholderText(QStringLiteral("none"));
    EAvoidFileButton = new QToolButton(this);
    EAvoidFileButton->setObjectName(QStringLiteral("EAvoidFileButton"));
    EAvoidFileButton->setText(QStringLiteral("..."));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(EAvoidFile, 1);
    fileRow->addWidget(EAvoidFileButton);

    auto* idInfo = new QLabel(this);
    idInfo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    idInfo->setToolTip(QStringLiteral("The ID string is a unique name for one set of your serial keys."));
    EIDString = new QLineEdit(QStringLiteral("FullVersion"), this);
    EIDString->setObjectName(QStringLiteral("EIDString"));
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(EIDString, 1);
    idRow->addWidget(idInfo);

    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Number of keys"), this), ECount);
    form->addRow(new QLabel(QStringLiteral("Groups per key"), this), EGroups);
    form->addRow(new QLabel(QStringLiteral("Characters per group"), this), ELength);
    form->addRow(new QLabel(QStringLiteral("Alphabet"), this), EAlphabet);
    form->addRow(new QLabel(QStringLiteral("Avoid keys of registration file"), this), fileRow);
    form->addRow(new QLabel(QStringLiteral("ID string (case-sensitive)"), this), idRow);

    GGen = new QPushButton(QStringLiteral("Generate"), this);
    GGen->setObjectName(QStringLiteral("GGen"));
    GGen->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(GGen);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(subtitle);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(bottom);

    OpenDialog1.mode = tolvane::platform::FileDialog::Mode::Open;
    OpenDialog1.title = QStringLiteral("Open encrypted registration file");
    OpenDialog1.filter = QStringLiteral("All files (*.*)|*.*");

    Progress = new tolvane::platform::ProgressWindow(this);
    Progress->setObjectName(QStringLiteral("Progress"));

    tolvane::platform::makeToolWindow(this);
    tolvane::platform::keepCentredOnScreen(this);

    connect(GGen, &QPushButton::clicked, this, &TFKeyGen::GGenClick);
    connect(EAvoidFileButton, &QToolButton::clicked, this, &TFKeyGen::EAvoidFileButtonClick);
}

// The alphabet is cleared first so that only the typed characters count, whatever KeyFormat starts
// with. For example, "AB€" becomes 'A', 'B', '\x80'.
keylist::KeyFormat TFKeyGen::format() const {
    keylist::KeyFormat f;
    f.alphabet.clear();
    f.groups = EGroups->value();
    f.groupLength = ELength->value();
    // Anything beyond ASCII becomes a byte the check refuses (not a '?', which it would take).
    for (const QChar ch : EAlphabet->text())
        f.alphabet += ch.unicode() < 0x80 ? static_cast<char>(ch.unicode()) : '\x80';
    return f;
}

void TFKeyGen::EAvoidFileButtonClick() {
    // Only a confirmed dialog changes the field; cancelling keeps the path already there.
    if (tolvane::platform::ui().runFileDialog(OpenDialog1)) EAvoidFile->setText(OpenDialog1.fileName);
}

// Every direct child widget is disabled except the progress window, which must stay usable during
// the run; layouts are not widgets, so only the controls themselves are affected.
void TFKeyGen::setRunning(bool running) {
    running_ = running;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != Progress) control->setEnabled(!running);
}

void TFKeyGen::reject() {
    if (!running_) QDialog::reject();
}

void TFKeyGen::GGenClick() {
    // A click while a batch is being made is ignored.
    if (running_) return;
    tolvane::platform::WindowBulkFront front(*Progress);
    // Nothing may escape into the event loop: every failure is a message.
    try {
        // The request is checked before any question or progress window, so a refused format or
        // count shows only its message, through the catch below.
        keylist::checkKeyRequest(format(), ECount->value());
        const keylist::KeyGrid& shown = keylist::mainKeyGrid();
        // The count excludes the grid's header row; the default answer is No, and a refusal leaves
        // both the grid and the dialog as they are.
        if (keylist::holdsKeys(shown) && !front.confirm(replaceQuestion(shown.RowCount() - 1), kTitle,
                                                        tolvane::platform::MsgResult::No))
            return;
        std::optional<keylist::KeyGrid> made;
        {
            setRunning(true);
            // The progress total is the number of keys asked for.
            front.begin({kCaption, kCancelQuestion, kTitle}, ECount->value());
            // The guard runs when the block is left normally or by an exception, so progress is
            // closed and the controls are enabled again before the catch shows its message.
            const auto over = qScopeGuard([&] {
                front.end();
                setRunning(false);
            });
            // Reading a large file to avoid takes a while: the progress is up meanwhile.
            keylist::KeyGenerator::Avoid avoid;
            const QString avoidFile = EAvoidFile->text();
            if (!avoidFile.isEmpty()) {
                // A named file with no reader installed is an error, not silently ignored.
                if (!avoidanceSource) throw tolvane::Error("Registration files cannot be read here.");
                avoid = avoidanceSource(avoidFile, EIDString->text());
            }
            // The generator gets the avoidance entries by move; format and count are read again
            // from the controls, which were disabled since the check.
            keylist::KeyGenerator generator(format(), ECount->value(), std::move(avoid));
            // generateKeyGrid receives a callback that forwards each count done to the progress
            // window and returns its answer.
            made = keylist::generateKeyGrid(generator, [&](long long done) { return front.advance(done); });
        }
        if (!made) return;  // stopped: the grid stays as it was
        // The main grid is replaced only after the guard has run; accept then closes the dialog
        // with the Accepted result.
        keylist::mainKeyGrid() = std::move(*made);
        accept();
    } catch (const std::exception& e) {
        showMessage(QString::fromUtf8(e.what()), kTitle, MsgIcon::Error);
    }
}
