/*
 * Defines the global window pointer, null at first, and a bare dialog constructor.
 */
#include "sqlserver/MSSQLContent.h"

TFMSSQLContent* FMSSQLContent = nullptr;

TFMSSQLContent::TFMSSQLContent(QWidget* parent) : QDialog(parent) {}
