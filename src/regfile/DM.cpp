#include "regfile/DM.h"

TDM1* DM1 = nullptr;

// C2 starts with the placeholder connection string (no file); every
// operation gives it the string of its own file before use.
TDM1::TDM1(QObject* parent) : QObject(parent) {}
