#include "keylist/gui/KeyGen.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "keylist/GeneratedKeys.h"
#include "keylist/KeyGrid.h"
#include "platform/Error.h"

TFKeyGen* FKeyGen = nullptr;

namespace keylist = tolvane::keylist;
using tolvane::platform::MsgIcon;
using tolvane::platform::showMessage;

namespace {

const QString kTitle = QStringLiteral("Generate keys");

QSpinBox* spinBox(QWidget* parent, const char* name, int maximum, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(1, maximum);
    box->setValue(value);
    box->setGroupSeparatorShown(true);
    return box;
}

}  // namespace

TFKeyGen::TFKeyGen(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FKeyGen"));
    setWindowTitle(kTitle);

    auto* heading = new QLabel(QStringLiteral("Serial keys"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    heading->setFont(headingFont);
    auto* subtitle = new QLabel(QStringLiteral("Generate new serial keys from a secure random source."), this);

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

    P1 = new QProgressBar(this);
    P1->setObjectName(QStringLiteral("P1"));
    P1->setTextVisible(false);
    P1->setRange(0, 1);
    P1->setValue(0);
    GGen = new QPushButton(QStringLiteral("Generate"), this);
    GGen->setObjectName(QStringLiteral("GGen"));
    GGen->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(P1, 1);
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

    connect(GGen, &QPushButton::clicked, this, &TFKeyGen::GGenClick);
    connect(EAvoidFileButton, &QToolButton::clicked, this, &TFKeyGen::EAvoidFileButtonClick);
}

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
    if (tolvane::platform::ui().runFileDialog(OpenDialog1)) EAvoidFile->setText(OpenDialog1.fileName);
}

void TFKeyGen::setRunning(bool running) {
    running_ = running;
    for (QWidget* control : findChildren<QWidget*>())
        if (control != P1) control->setEnabled(!running);
}

void TFKeyGen::reject() {
    if (!running_) QDialog::reject();
}

void TFKeyGen::GGenClick() {
    if (running_) return;
    // Nothing may escape into the event loop: every failure is a message.
    try {
        keylist::KeyGenerator::Avoid avoid;
        const QString avoidFile = EAvoidFile->text();
        if (!avoidFile.isEmpty()) {
            if (!avoidanceSource) throw tolvane::Error("Registration files cannot be read here.");
            avoid = avoidanceSource(avoidFile, EIDString->text());
        }
        keylist::KeyGenerator generator(format(), ECount->value(), std::move(avoid));
        P1->setRange(0, ECount->value());
        P1->setValue(0);
        {
            setRunning(true);
            const auto stopped = qScopeGuard([this] {
                setRunning(false);
                P1->setValue(0);
            });
            // The message loop runs after each block of keys, so the bar moves.
            keylist::mainKeyGrid() = keylist::generateKeyGrid(generator, [this](long long done) {
                P1->setValue(static_cast<int>(done));
                QCoreApplication::processEvents();
            });
        }
        accept();
    } catch (const std::exception& e) {
        showMessage(QString::fromUtf8(e.what()), kTitle, MsgIcon::Error);
    }
}
