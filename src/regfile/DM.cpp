#include "regfile/DM.h"

TDM1* DM1 = nullptr;

TDM1::TDM1(QObject* parent) : QObject(parent) {}
