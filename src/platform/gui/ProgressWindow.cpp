#include "platform/gui/ProgressWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "platform/gui/WindowFrame.h"

namespace tolvane::platform {

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("ProgressWindow"));
    setFixedSize(360, 64);
    // Shown without exec(), yet while a run is on it must be the only window
    // that takes input: the window that started the run would otherwise
    // accept commands whenever the message loop runs.
    setWindowModality(Qt::ApplicationModal);
    setStyleSheet(QStringLiteral("tolvane--platform--ProgressWindow { border: 1px solid palette(dark); }"));

    LCaption = new QLabel(this);
    LCaption->setObjectName(QStringLiteral("LCaption"));
    P1 = new SmoothProgressBar(this);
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

    connect(Button1, &QPushButton::clicked, this, &ProgressWindow::Button1Click);
    keepCentredOnScreen(this);
}

void ProgressWindow::Button1Click() { pause = true; }

void ProgressWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tolvane::platform
