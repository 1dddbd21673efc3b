#pragma once
// The store data module: the registration-file connection C2 and the command
// AC1 bound to it, used by create and append. Created once at start-up.
#include <QObject>

#include "regfile/StoreConnection.h"

class TDM1 : public QObject {
    Q_OBJECT
public:
    explicit TDM1(QObject* parent = nullptr);

    tolvane::regfile::StoreConnection C2;
    tolvane::regfile::StoreCommand AC1{C2};
};

extern TDM1* DM1;
