/*
 * Defines the global progress dialog pointer, which stays null until a dialog is assigned.
 */
#include "regfile/GenerateProgress.h"

TFProgress* FProgress = nullptr;

TFProgress::TFProgress(QWidget* parent) : QDialog(parent) {}
