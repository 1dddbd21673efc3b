#pragma once
// The About window: product line, product icon, web site and support
// address (both open through the shell), and OK.
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace tolvane::app {
class LinkLabel;
}

class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* parent = nullptr);

    QLabel* LName = nullptr;   // the product line
    QLabel* Image1 = nullptr;  // the product icon
    QLabel* Label4 = nullptr;  // "web-page: "
    QLabel* Label5 = nullptr;  // "support: "
    tolvane::app::LinkLabel* Label2 = nullptr;  // the product web site
    tolvane::app::LinkLabel* Label3 = nullptr;  // the support e-mail address
    QPushButton* Button1 = nullptr;

    void Label2Click(QObject* sender);
    void Label3Click(QObject* sender);
    void Button1Click(QObject* sender);
};

extern TFAbout* FAbout;
