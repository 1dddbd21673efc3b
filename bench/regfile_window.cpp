// Creates a registration file from a key list through the create/append
// window, offscreen, with every question answered Yes, and prints how long
// the run took, in wall and processor time (the import is timed apart, since
// the window does not do it).
//   regfile_window KEYS REGFILE
//   regfile_window --fill N REGFILE   the grid filled with N keys "KEY0000001"...
//                                     as the import leaves it, without a file
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>

#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "platform/Ui.h"
#include "regfile/DM.h"
#include "regfile/gui/GenerateProgress.h"
#include "regfile/gui/NewRegFile.h"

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

// User plus system time of this process so far.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const bool fill = argc == 4 && std::string(argv[1]) == "--fill";
    if (argc != 3 && !fill) {
        std::fprintf(stderr, "usage: regfile_window KEYS REGFILE | --fill N REGFILE\n");
        return 2;
    }
    const char* regFile = argv[argc - 1];
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AnsweringUi answers;
    setUi(&answers);

    const auto importStart = std::chrono::steady_clock::now();
    auto& grid = tolvane::keylist::mainKeyGrid();
    if (fill) {
        const int n = std::stoi(argv[2]);
        grid.SetColCount(2);
        grid.SetRowCount(n + 1);
        char key[16];
        for (int r = 1; r <= n; ++r) {
            std::snprintf(key, sizeof key, "KEY%07d", r % 10000000);
            grid.SetCell(1, r, QString::fromLatin1(key));
            grid.AppendCentringSuffix(1, r);
        }
    } else {
        tolvane::keylist::loadKeyFile(grid, QString::fromLocal8Bit(argv[1]));
    }
    const double importSeconds = secondsSince(importStart);

    DM1 = new TDM1;
    FProgress = new TFProgress;
    FNewRegFile = new TFNewRegFile;
    std::filesystem::remove(regFile);
    FNewRegFile->EFileName->setText(QString::fromLocal8Bit(regFile));

    const double runCpuStart = cpuSeconds();
    const auto runStart = std::chrono::steady_clock::now();
    FNewRegFile->GGenClick();
    const double runSeconds = secondsSince(runStart);
    const double runCpuSeconds = cpuSeconds() - runCpuStart;

    std::printf("rows %d\nimport_seconds %.3f\nwindow_seconds %.3f\nwindow_cpu_seconds %.3f\nmessage %s\n",
                tolvane::keylist::mainKeyGrid().RowCount() - 1, importSeconds, runSeconds, runCpuSeconds,
                answers.last.toLocal8Bit().constData());
    setUi(nullptr);
    return 0;
}
