/*
 * Defines the global TFChecksum pointer, initially null, and a constructor that passes its parent
 * to QDialog.
 */
#include "digest/Checksum.h"

TFChecksum* FChecksum = nullptr;

TFChecksum::TFChecksum(QWidget* parent) : QDialog(parent) {}
