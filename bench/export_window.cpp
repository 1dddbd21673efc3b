// The export window's builds on a large grid, offscreen: the plain-text build
// and the hashed MS SQL build, each followed by "Save as...", with the
// build's time and the memory it took next to the size of what it saved.
//   export_window KEYS OUT_DIR
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "keylist/SQLGenOpt.h"
#include "keylist/Script.h"
#include "platform/Ui.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Resident and peak resident memory of this process, in bytes.
long statusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        long kb = 0;
        if (key == field && in >> kb) return kb * 1024;
        in.ignore(1 << 20, '\n');
    }
    return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Answers every save dialog with one path.
class SaveTo : public tolvane::platform::Ui {
public:
    explicit SaveTo(QString path) : path_(std::move(path)) {}
    tolvane::platform::MsgResult messageBox(const tolvane::platform::MessageBoxRequest&) override {
        return tolvane::platform::MsgResult::Ok;
    }
    bool runFileDialog(tolvane::platform::FileDialog& d) override {
        d.fileName = path_;
        return true;
    }
    tolvane::platform::InputBoxResult inputBox(const QString&, const QString&, const QString&) override { return {}; }
    void shellOpen(const QString&) override {}
    QString connectionPrompt(const QString& initial) override { return initial; }

private:
    QString path_;
};

void report(const char* name, double buildS, double saveS, long before, const std::filesystem::path& out) {
    const double outMb = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    const double peakMb = static_cast<double>(statusBytes("VmHWM:") - before) / 1e6;
    std::printf("window %-10s build %.3f s, save %.3f s; output %.1f MB, memory taken %.1f MB (%.2fx output)\n",
                name, buildS, saveS, outMb, peakMb, peakMb / outMb);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    tolvane::keylist::loadKeyFile(tolvane::keylist::mainKeyGrid(), QString::fromLocal8Bit(argv[1]));
    const std::filesystem::path outDir = argv[2];

    // What the per-row message processing costs when nothing is pending.
    const int rows = tolvane::keylist::mainKeyGrid().RowCount() - 1;
    auto t = Clock::now();
    for (int i = 0; i < rows; ++i) QCoreApplication::processEvents();
    std::printf("processEvents x %d alone: %.3f s\n", rows, seconds(t));

    FSQLGenOpt = new TFSQLGenOpt;
    FScript = new TFScript;
    FScript->show();
    QCoreApplication::processEvents();

    {
        const auto out = outDir / "window.txt";
        SaveTo ui(QString::fromStdString(out.string()));
        tolvane::platform::setUi(&ui);
        resetPeak();
        const long before = statusBytes("VmRSS:");
        t = Clock::now();
        FScript->ClearText();
        FScript->Plaintext1Click(nullptr);
        const double build = seconds(t);
        t = Clock::now();
        FScript->Button2Click(nullptr);
        report("plain-text", build, seconds(t), before, out);
        tolvane::platform::setUi(nullptr);
    }
    FScript->ClearText();
    QCoreApplication::processEvents();
    {
        const auto out = outDir / "window.sql";
        SaveTo ui(QString::fromStdString(out.string()));
        tolvane::platform::setUi(&ui);
        resetPeak();
        const long before = statusBytes("VmRSS:");
        QTimer::singleShot(0, [] { FSQLGenOpt->GGenerate->click(); });
        t = Clock::now();
        FScript->ClearText();
        FScript->GGenerateClick(nullptr);
        const double build = seconds(t);
        t = Clock::now();
        FScript->Button2Click(nullptr);
        report("MS SQL", build, seconds(t), before, out);
        tolvane::platform::setUi(nullptr);
    }
    return 0;
}
