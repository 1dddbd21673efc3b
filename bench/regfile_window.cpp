// Creates a registration file from a key list through the create/append
// window, offscreen, with every question answered Yes, and prints how long
// the run took (the import is timed apart, since the window does not do it).
//   regfile_window KEYS REGFILE
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "platform/Ui.h"
#include "regfile/DM.h"
#include "regfile/GenerateProgress.h"
#include "regfile/NewRegFile.h"

namespace {

using namespace tolvane::platform;

// Answers every box with Yes/OK and remembers the last text it showed.
class AnsweringUi : public Ui {
public:
    QString last;
    MsgResult messageBox(const MessageBoxRequest& r) override {
        last = r.title + QStringLiteral(": ") + r.text;
        return r.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    }
    bool runFileDialog(FileDialog&) override { return false; }
    InputBoxResult inputBox(const QString&, const QString&, const QString& initial) override { return {false, initial}; }
    void shellOpen(const QString&) override {}
    QString connectionPrompt(const QString& initial) override { return initial; }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: regfile_window KEYS REGFILE\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AnsweringUi answers;
    setUi(&answers);

    const auto importStart = std::chrono::steady_clock::now();
    tolvane::keylist::loadKeyFile(tolvane::keylist::mainKeyGrid(), QString::fromLocal8Bit(argv[1]));
    const double importSeconds = secondsSince(importStart);

    DM1 = new TDM1;
    FProgress = new TFProgress;
    FNewRegFile = new TFNewRegFile;
    std::filesystem::remove(argv[2]);
    FNewRegFile->EFileName->setText(QString::fromLocal8Bit(argv[2]));

    const auto runStart = std::chrono::steady_clock::now();
    FNewRegFile->GGenClick();
    const double runSeconds = secondsSince(runStart);

    std::printf("rows %d\nimport_seconds %.3f\nwindow_seconds %.3f\nmessage %s\n",
                tolvane::keylist::mainKeyGrid().RowCount() - 1, importSeconds, runSeconds,
                answers.last.toLocal8Bit().constData());
    setUi(nullptr);
    return 0;
}
