#include "app/gui/Startup.h"

#include "app/gui/About.h"
#include "app/gui/Glavni.h"
#include "digest/gui/Checksum.h"
#include "keylist/gui/KeyGen.h"
#include "keylist/gui/SQLGenOpt.h"
#include "keylist/gui/Script.h"
#include "regfile/DM.h"
#include "regfile/gui/ERF.h"
#include "regfile/gui/GenerateProgress.h"
#include "regfile/KeyListCheck.h"
#include "regfile/gui/NewRegFile.h"
#include "sqlserver/gui/MSSQLContent.h"

namespace tolvane::app {
namespace {

std::vector<CreatedObject>& created() {
    static std::vector<CreatedObject> list;
    return list;
}

template <typename T>
void create(const char* name, T*& global, T* object) {
    global = object;
    created().push_back({name, object});
}

}  // namespace

void startUp(const QString& updateHost) {
    if (!created().empty()) return;
    // DM1 is no window, so FGlavni is the first window and the main one. It
    // owns the others: they stay above it and have no task-bar entry of their own.
    create("DM1", DM1, new TDM1);
    create("FGlavni", FGlavni, new TFGlavni(updateHost));
    create("FAbout", FAbout, new TFAbout(FGlavni));
    create("FChecksum", FChecksum, new TFChecksum(FGlavni));
    create("FERF", FERF, new TFERF(FGlavni));
    create("FProgress", FProgress, new TFProgress(FGlavni));
    create("FNewRegFile", FNewRegFile, new TFNewRegFile(FGlavni));
    create("FScript", FScript, new TFScript(FGlavni));
    create("FSQLGenOpt", FSQLGenOpt, new TFSQLGenOpt(FGlavni));
    create("FMSSQLContent", FMSSQLContent, new TFMSSQLContent(FGlavni));
    create("FKeyGen", FKeyGen, new TFKeyGen(FGlavni));
    FKeyGen->avoidanceSource = tolvane::regfile::avoidEntriesOf;
    FGlavni->show();
}

const std::vector<CreatedObject>& createdObjects() { return created(); }

}  // namespace tolvane::app
