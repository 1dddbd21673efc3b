/*
 * Creates the data module and the subsystem's three windows once per process, then resets before
 * each test the fields a test may change.
 */
#include "RegFileWindowSupport.h"

#include "regfile/DM.h"
#include "regfile/gui/ERF.h"
#include "regfile/gui/GenerateProgress.h"
#include "regfile/gui/NewRegFile.h"

namespace tolvane::test {

// Each object is made only while its global is still null, so nothing made earlier is replaced.
void RegFileWindowTest::SetUpTestSuite() {
    if (!DM1) DM1 = new TDM1;
    if (!FERF) FERF = new TFERF;
    if (!FProgress) FProgress = new TFProgress;
    if (!FNewRegFile) FNewRegFile = new TFNewRegFile;
}

void RegFileWindowTest::SetUp() {
    FNewRegFile->EFileName->clear();
    FNewRegFile->EIDString->setText(QStringLiteral("FullVersion"));
    FERF->Edit1->clear();
    FERF->EPersonalKey->clear();
    FERF->GAdd->setEnabled(false);
    FERF->GDelete->setEnabled(false);
}

}  // namespace tolvane::test
