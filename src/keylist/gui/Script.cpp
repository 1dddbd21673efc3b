#include "keylist/gui/Script.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <chrono>
#include <string>

#include "keylist/ExportText.h"
#include "keylist/KeyGrid.h"
#include "keylist/gui/SQLGenOpt.h"
#include "keylist/SqlScript.h"
#include "keylist/TextFileSaver.h"
#include "platform/gui/WindowFrame.h"

using tolvane::keylist::CodeView;

TFScript* FScript = nullptr;

namespace {

// The pause at the end of a build, before the view comes back.
constexpr unsigned long kFinishPauseMs = 250;
// Message processing during a row loop. One pass over an empty queue costs
// 5 to 8 microseconds here (a poll of the window system), as much as forming
// and adding a row, so after the first row the queue is processed again once
// this much time has passed: windows still repaint and answer well within a
// frame, and a million-row build does not spend seconds polling.
constexpr std::chrono::milliseconds kMessageInterval(2);
// Lines a build adds besides its key rows (the SQL script's table statement).
constexpr int kMostFixedLines = 3;

}  // namespace

TFScript::TFScript(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Export serial keys"));

    MemoSource = new CodeView(this);
    MemoSource->setObjectName(QStringLiteral("MemoSource"));
    MemoSource->setHighlighting(CodeView::Highlighting::Sql);
    setCentralWidget(MemoSource);

    SQLQuery1 = menuBar()->addMenu(QStringLiteral("Export"));
    SQLQuery1->setObjectName(QStringLiteral("SQLQuery1"));
    Saveas2 = SQLQuery1->addAction(QStringLiteral("Save as..."));
    Saveas2->setObjectName(QStringLiteral("Saveas2"));
    connect(Saveas2, &QAction::triggered, this, [this] { Button2Click(Saveas2); });
    tolvane::platform::enableMenuBarKeys(menuBar());

    ST1 = statusBar();
    ST1->setObjectName(QStringLiteral("ST1"));
    ST1->setSizeGripEnabled(true);
    ProgressPanel = new QProgressBar(ST1);
    ProgressPanel->setObjectName(QStringLiteral("ProgressPanel"));
    ProgressPanel->setFixedWidth(80);
    ProgressPanel->setTextVisible(false);
    ProgressPanel->setRange(0, 100);
    ProgressPanel->setValue(0);
    ST1->addWidget(ProgressPanel);

    Save1.mode = tolvane::platform::FileDialog::Mode::Save;
    Save1.defaultExt = QStringLiteral("txt");
    Save1.fileName = QStringLiteral("Serials.txt");
    Save1.filter = QStringLiteral("TXT Files (*.txt)|*.txt|SQL Files (*.sql)|*.sql");
    Save1.filterIndex = 1;
    Save1.overwritePrompt = true;
    Save1.createPrompt = true;
    Save1.pathMustExist = true;
    Save1.hideReadOnly = true;
    Save1.enableSizing = true;

    // The client area below the menu bar is 823 x 512, the status bar included.
    resize(823, 512 + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFScript::BringToFront() {
    show();
    raise();
    activateWindow();
    MemoSource->setFocus(Qt::OtherFocusReason);
}

void TFScript::ClearText() {
    // A build that is running loses its text: it stops at its next row, and
    // the view comes back now (a build started next hides it again).
    ++buildNumber_;
    MemoSource->clearLines();
    if (building_) showViewAgain();
}

void TFScript::showViewAgain() {
    ProgressPanel->setValue(0);
    MemoSource->setUpdatesEnabled(true);
    MemoSource->show();
    MemoSource->update();
    building_ = false;
}

int TFScript::beginBuild(CodeView::Highlighting highlighting) {
    const int build = ++buildNumber_;
    building_ = true;
    MemoSource->clearLines();
    QCoreApplication::processEvents();
    if (build != buildNumber_) return build;  // a newer build started meanwhile

    MemoSource->setHighlighting(highlighting);
    const int dataRows = tolvane::keylist::mainKeyGrid().RowCount() - 1;
    ProgressPanel->setValue(0);
    // A range of 0..0 would turn the bar into a busy indicator; an empty grid
    // shows an empty bar instead.
    ProgressPanel->setMaximum(std::max(1, dataRows));
    MemoSource->setUpdatesEnabled(false);
    MemoSource->hide();
    MemoSource->reserveLines(dataRows + kMostFixedLines);
    return build;
}

void TFScript::addLine(QStringView line) { MemoSource->appendAddedLine(line); }

bool TFScript::rowAdded(int build, int row) {
    // The bar takes the position whenever anything could look at it: painting
    // and every other handler run only inside the message processing below,
    // so setting it just before is the same as setting it after every row.
    // Setting it costs about a microsecond (the bar works out whether it
    // must repaint), as much as the row itself.
    const auto now = std::chrono::steady_clock::now();
    if (row == 1 || now - lastMessages_ >= kMessageInterval) {
        ProgressPanel->setValue(row);
        QCoreApplication::processEvents();
        lastMessages_ = std::chrono::steady_clock::now();
    }
    return build == buildNumber_;
}

void TFScript::endBuild(int build) {
    if (build != buildNumber_) return;
    QThread::msleep(kFinishPauseMs);
    showViewAgain();
}

void TFScript::Plaintext1Click(QObject*) {
    const int build = beginBuild(CodeView::Highlighting::None);
    if (build != buildNumber_) return;
    const tolvane::keylist::KeyGrid& grid = tolvane::keylist::mainKeyGrid();
    for (int r = 1; r < grid.RowCount(); ++r) {
        addLine(tolvane::keylist::keyLine(grid, r));
        if (!rowAdded(build, r)) return;
    }
    endBuild(build);
}

TFSQLGenOpt* TFScript::optionsDialog() {
    if (FSQLGenOpt) return FSQLGenOpt;
    if (!ownOptions_) ownOptions_ = new TFSQLGenOpt(this);
    return ownOptions_;
}

void TFScript::GGenerateClick(QObject*) {
    TFSQLGenOpt* dialog = optionsDialog();
    const int answer = dialog->exec();
    // Closing the dialog hands the activation back to its owner, the main
    // window: the script belongs in front, whatever the answer.
    BringToFront();
    if (answer != QDialog::Accepted) return;
    const tolvane::keylist::SqlScriptOptions options = dialog->options();

    const int build = beginBuild(CodeView::Highlighting::Sql);
    if (build != buildNumber_) return;
    for (const QString& line : tolvane::keylist::sqlTableLines(options)) addLine(line);
    tolvane::keylist::SqlInsertBuilder inserts(options);
    // Hashed ASCII lines are formed as bytes and stored as they are, without
    // a UTF-16 string per row in between.
    const bool asBytes = inserts.linesAreAscii();
    std::string bytes;
    const tolvane::keylist::KeyGrid& grid = tolvane::keylist::mainKeyGrid();
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (asBytes) {
            bytes.clear();
            inserts.appendLineAnsi(grid, r, bytes);
            MemoSource->appendAsciiLine(bytes);
        } else {
            addLine(inserts.line(grid, r));
        }
        if (!rowAdded(build, r)) return;
    }
    endBuild(build);
}

void TFScript::Button2Click(QObject*) {
    if (!tolvane::platform::ui().runFileDialog(Save1)) return;
    // Saving during a build saves what it has built so far.
    MemoSource->trimLineEnds();
    tolvane::keylist::writeTextFile(Save1.fileName, MemoSource->store());
}
