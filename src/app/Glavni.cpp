/*
 * Defines the main window's global pointer and sets its fixed caption.
 */
#include "app/Glavni.h"

TFGlavni* FGlavni = nullptr;

TFGlavni::TFGlavni(QWidget* parent) : QMainWindow(parent) { setWindowTitle(QStringLiteral("Tolvane 7.0")); }
