/*
 * Declares the main window class and its global pointer, FGlavni.
 */
#pragma once
#include <QMainWindow>

// The main window.
class TFGlavni : public QMainWindow {
    Q_OBJECT
public:
    explicit TFGlavni(QWidget* parent = nullptr);
};

extern TFGlavni* FGlavni;
