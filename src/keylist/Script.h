#pragma once
#include <QMainWindow>

class TFScript : public QMainWindow {
    Q_OBJECT
public:
    explicit TFScript(QWidget* parent = nullptr);
    // Empties the export text (the main window's first step of an export).
    void ClearText();
    void Plaintext1Click(QObject* sender);
    void GGenerateClick(QObject* sender);
};

extern TFScript* FScript;
