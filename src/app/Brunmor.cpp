// Start-up of the GUI program.
#include <QApplication>

#include "app/About.h"
#include "app/Glavni.h"
#include "digest/Checksum.h"
#include "keylist/SQLGenOpt.h"
#include "keylist/Script.h"
#include "regfile/DM.h"
#include "regfile/ERF.h"
#include "regfile/GenerateProgress.h"
#include "regfile/NewRegFile.h"
#include "sqlserver/MSSQLContent.h"

// The application object is made first because the windows below need one; then each global window
// is created once, the main window is shown and the event loop runs.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DM1 = new TDM1;
    FGlavni = new TFGlavni;
    FAbout = new TFAbout;
    FChecksum = new TFChecksum;
    FERF = new TFERF;
    FProgress = new TFProgress;
    FNewRegFile = new TFNewRegFile;
    FScript = new TFScript;
    FSQLGenOpt = new TFSQLGenOpt;
    FMSSQLContent = new TFMSSQLContent;
    FGlavni->show();
    // The loop's return code is dropped, so main returns 0 however the loop ended.
    app.exec();
    return 0;
}
