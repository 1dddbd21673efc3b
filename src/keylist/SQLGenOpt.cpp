/*
 * Defines the global dialog pointer, null at start, and a constructor that passes the parent to
 * QDialog.
 */
#include "keylist/SQLGenOpt.h"

TFSQLGenOpt* FSQLGenOpt = nullptr;

TFSQLGenOpt::TFSQLGenOpt(QWidget* parent) : QDialog(parent) {}
