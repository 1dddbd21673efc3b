/*
 * Builds the About dialog in code. A white header band holds the product line and icon, a two-row
 * grid pairs captions with clickable addresses, and a centred OK button sits at the bottom.
 * Stretches above and below the grid keep the addresses in the middle of the height left under the
 * header. The two links open the web site, and a mailto address for support, through the platform
 * shell. Each link runs under the error display, and OK only closes. FAbout is the global pointer
 * the main window uses to show it.
 */
#include "app/gui/About.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/ErrorDisplay.h"
#include "app/gui/Icons.h"
#include "app/gui/LinkLabel.h"
#include "app/Product.h"
#include "platform/Ui.h"
#include "platform/gui/WindowFrame.h"

TFAbout* FAbout = nullptr;

TFAbout::TFAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FAbout"));
    setWindowTitle(QStringLiteral("About"));
    // The fixed 305 x 375 size is all the room the header's 24-pixel margins, the grid and the
    // button share; the window cannot be resized to make more.
    setFixedSize(305, 375);
    tolvane::platform::makeToolWindow(this);
    tolvane::platform::keepCentredOnScreen(this);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("Panel1"));
    header->setAutoFillBackground(true);
    // Only the Window role of a copied palette is changed, so the other colours stay as they were.
    // The frame paints that colour only because auto-fill is on.
    QPalette band = header->palette();
    band.setColor(QPalette::Window, Qt::white);
    header->setPalette(band);

    // The main window's About command sets this same text again before each showing.
    LName = new QLabel(tolvane::app::kCaption64, header);
    LName->setObjectName(QStringLiteral("LName"));
    LName->setAlignment(Qt::AlignCenter);
    QFont nameFont(QStringLiteral("Segoe UI"));
    nameFont.setPixelSize(19);
    nameFont.setBold(true);
    nameFont.setItalic(true);
    LName->setFont(nameFont);

    Image1 = new QLabel(header);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    // The pixmap is rendered once, at 128 x 128, when the dialog is built.
    Image1->setPixmap(tolvane::app::productIcon().pixmap(128, 128));

    // The band takes the upper part of the window; the addresses sit in the
    // middle of what is left, above the button.
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 24, 12, 24);
    headerLayout->setSpacing(18);
    headerLayout->addWidget(LName);
    headerLayout->addWidget(Image1);

    Label4 = new QLabel(QStringLiteral("web-page: "), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label2 = new tolvane::app::LinkLabel(tolvane::app::webSiteAddress(), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label5 = new QLabel(QStringLiteral("support: "), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label3 = new tolvane::app::LinkLabel(tolvane::app::supportAddress(), this);
    Label3->setObjectName(QStringLiteral("Label3"));

    auto* links = new QGridLayout;
    links->setHorizontalSpacing(2);
    links->addWidget(Label4, 0, 0, Qt::AlignRight);
    links->addWidget(Label2, 0, 1, Qt::AlignLeft);
    links->addWidget(Label5, 1, 0, Qt::AlignRight);
    links->addWidget(Label3, 1, 1, Qt::AlignLeft);
    // Only the address column stretches, so the right-aligned captions stay next to their
    // addresses.
    links->setColumnStretch(1, 1);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    // With no top or side margin the white header reaches the dialog's edges; only 12 pixels stay
    // free below the button.
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(header);
    layout->addStretch();
    auto* linkBox = new QHBoxLayout;
    linkBox->setContentsMargins(16, 0, 16, 0);
    linkBox->addLayout(links);
    layout->addLayout(linkBox);
    layout->addStretch();
    layout->addLayout(buttons);

    // A failing shell open is caught here and shown in the error display, so no exception leaves
    // the slot.
    connect(Label2, &tolvane::app::LinkLabel::clicked, this,
            [this] { tolvane::app::runShowingErrors([this] { Label2Click(Label2); }); });
    connect(Label3, &tolvane::app::LinkLabel::clicked, this,
            [this] { tolvane::app::runShowingErrors([this] { Label3Click(Label3); }); });
    // OK only closes the dialog, so it is connected without the error wrapper.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
}

void TFAbout::Label2Click(QObject*) { tolvane::platform::ui().shellOpen(tolvane::app::webSiteAddress()); }

void TFAbout::Label3Click(QObject*) {
    tolvane::platform::ui().shellOpen(QStringLiteral("mailto:") + tolvane::app::supportAddress());
}

// Closing the modal dialog ends the exec() call that showed it.
void TFAbout::Button1Click(QObject*) { close(); }
