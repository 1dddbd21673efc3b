// The export builds on a large grid, offscreen, in one process: the bare
// hashing loop (the peer), the streamed SQL script that tolvane-cli writes,
// and the window's plain-text and hashed MS SQL builds, each followed by
// "Save as...", with times and the memory each took next to its output.
//   export_window KEYS OUT_DIR     (KEYS may be synthetic:N for N rows made here)
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "digest/sha2.h"
#include "keylist/ExportStream.h"
#include "keylist/Import.h"
#include "keylist/KeyGrid.h"
#include "keylist/gui/SQLGenOpt.h"
#include "keylist/gui/Script.h"
#include "platform/Ui.h"

namespace {

using Clock = std::chrono::steady_clock;
using tolvane::keylist::mainKeyGrid;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }
// Processor time (user + system) of this process so far, in seconds.
double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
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

void loadGrid(const std::string& keys) {
    auto& g = mainKeyGrid();
    if (keys.rfind("synthetic:", 0) != 0) {
        tolvane::keylist::loadKeyFile(g, QString::fromStdString(keys));
        return;
    }
    // Three groups of five digits per key, stored as the import stores cells.
    const int n = std::stoi(keys.substr(10));
    g.SetColCount(4);
    g.SetRowCount(n + 1);
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c < 4; ++c) {
            g.SetCell(c, r, QString::number(10000 + (r * 7919 + c * 104729) % 90000));
            g.AppendCentringSuffix(c, r);
        }
}

void report(const char* name, double buildS, double cpuS, double saveS, long before, const std::filesystem::path& out) {
    const double outMb = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    const double peakMb = static_cast<double>(statusBytes("VmHWM:") - before) / 1e6;
    std::printf("%-26s %7.3f s, cpu %.3f s (save %.3f s); output %6.1f MB, memory taken %6.1f MB = %.2fx output\n",
                name, buildS, cpuS, saveS, outMb, peakMb, peakMb / outMb);
}

// The window's build of `run`, then "Save as..." to `out`.
void windowBuild(const char* name, const std::filesystem::path& out, const std::function<void()>& run) {
    SaveTo ui(QString::fromStdString(out.string()));
    tolvane::platform::setUi(&ui);
    FScript->ClearText();
    QCoreApplication::processEvents();
    resetPeak();
    const long before = statusBytes("VmRSS:");
    auto t = Clock::now();
    const double cpu = cpuSeconds();
    run();
    const double build = seconds(t);
    const double buildCpu = cpuSeconds() - cpu;
    t = Clock::now();
    FScript->Button2Click(nullptr);
    report(name, build, buildCpu, seconds(t), before, out);
    tolvane::platform::setUi(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    loadGrid(argv[1]);
    const std::filesystem::path outDir = argv[2];
    const auto& grid = mainKeyGrid();
    const int rows = grid.RowCount() - 1;
    std::printf("rows: %d\n", rows);

    // The peer: only the row texts hashed with the ID string.
    auto t = Clock::now();
    double cpu = cpuSeconds();
    {
        tolvane::digest::Sha512Hasher hasher;
        std::string row;
        char hex[128];
        unsigned mix = 0;
        for (int r = 1; r < grid.RowCount(); ++r) {
            row.clear();
            for (int c = 1; c < grid.ColCount(); ++c) grid.AppendStrippedAnsi(c, r, row);
            hasher.hexInto(row, "FullVersion", hex);
            mix += static_cast<unsigned char>(hex[0]);
        }
        std::printf("%-26s %7.3f s, cpu %.3f s (mix %u)\n", "peer: hash loop only", seconds(t), cpuSeconds() - cpu, mix);
    }
    {
        const auto out = outDir / "stream.sql";
        resetPeak();
        const long before = statusBytes("VmRSS:");
        t = Clock::now();
        cpu = cpuSeconds();
        tolvane::keylist::TextFileWriter writer(QString::fromStdString(out.string()));
        tolvane::keylist::writeSqlScriptExport(grid, {}, writer);
        report("cli path: MS SQL stream", seconds(t), cpuSeconds() - cpu, 0, before, out);
    }

    t = Clock::now();
    for (int i = 0; i < rows; ++i) QCoreApplication::processEvents();
    std::printf("%-26s %7.3f s\n", "processEvents per row", seconds(t));

    FSQLGenOpt = new TFSQLGenOpt;
    FScript = new TFScript;
    FScript->show();
    windowBuild("window: plain-text build", outDir / "window.txt", [] { FScript->Plaintext1Click(nullptr); });
    windowBuild("window: MS SQL build", outDir / "window.sql", [] {
        QTimer::singleShot(0, [] { FSQLGenOpt->GGenerate->click(); });
        FScript->GGenerateClick(nullptr);
    });
    return 0;
}
