/*
 * Gives the shared progress window the object name FProgress.
 */
#include "regfile/gui/GenerateProgress.h"

TFProgress* FProgress = nullptr;

TFProgress::TFProgress(QWidget* parent) : ProgressWindow(parent) { setObjectName(QStringLiteral("FProgress")); }
