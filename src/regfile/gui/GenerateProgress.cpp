#include "regfile/gui/GenerateProgress.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

TFProgress* FProgress = nullptr;

TFProgress::TFProgress(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FProgress"));
    setFixedSize(360, 64);
    // Shown without exec(), yet while a run is on it must be the only window
    // that takes input: the create/append window is hidden and the main window
    // would otherwise accept commands whenever the message loop runs.
    setWindowModality(Qt::ApplicationModal);
    setStyleSheet(QStringLiteral("TFProgress { border: 1px solid palette(dark); }"));

    LCaption = new QLabel(this);
    LCaption->setObjectName(QStringLiteral("LCaption"));
    P1 = new tolvane::regfile::SmoothProgressBar(this);
    P1->setObjectName(QStringLiteral("P1"));
    Button1 = new QPushButton(QStringLiteral("x"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedSize(16, 16);
    Button1->setFlat(true);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(LCaption, 1);
    top->addWidget(Button1, 0, Qt::AlignTop | Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 4, 10);
    layout->addLayout(top);
    layout->addWidget(P1);

    connect(Button1, &QPushButton::clicked, this, &TFProgress::Button1Click);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFProgress::Button1Click() { pause = true; }

void TFProgress::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
