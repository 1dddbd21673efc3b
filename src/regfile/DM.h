#pragma once
#include <QObject>

// The store data module: the registration-file connection C2 and command AC1.
class TDM1 : public QObject {
    Q_OBJECT
public:
    explicit TDM1(QObject* parent = nullptr);
};

extern TDM1* DM1;
