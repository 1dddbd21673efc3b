#pragma once
// Start-up: the data module and every window, created once in a fixed order
// and reached through their globals for the rest of the process.
#include <QObject>
#include <QString>
#include <vector>

#include "app/Product.h"

namespace tolvane::app {

struct CreatedObject {
    const char* global;  // the name of the global that reaches it
    QObject* object;
};

// Creates DM1, FGlavni, FAbout, FChecksum, FERF, FProgress, FNewRegFile,
// FScript, FSQLGenOpt and FMSSQLContent, in that order, then shows the main
// window (and no other). Runs once per process; later calls do nothing.
void startUp(const QString& updateHost = defaultUpdateHost());

// What start-up created, in the order it created it.
const std::vector<CreatedObject>& createdObjects();

}  // namespace tolvane::app
