#pragma once
// The export window: shows a text built from the key grid (plain key lines or
// an SQL script) and writes it to a file with "Save as...". Created once at
// start-up; closing it only hides it, and its text stays until the next
// export command empties it.
#include <QMainWindow>
#include <chrono>

#include "keylist/gui/CodeView.h"
#include "platform/Ui.h"

class QMenu;
class QAction;
class QProgressBar;
class QStatusBar;
class TFSQLGenOpt;

class TFScript : public QMainWindow {
    Q_OBJECT
public:
    explicit TFScript(QWidget* parent = nullptr);

    // Empties the export text (the main window's first step of an export).
    void ClearText();
    // Shows the window, or brings it to the front, with the keyboard in its text.
    void BringToFront();
    // Plain-text build: one key line per data row, groups joined by "-".
    void Plaintext1Click(QObject* sender);
    // SQL script build, after asking for its options in FSQLGenOpt.
    void GGenerateClick(QObject* sender);
    // "Save as...": trims trailing blanks of every line (in the view as well)
    // and writes the text to the chosen file. File errors are thrown as
    // tolvane::Error for the application's error display.
    void Button2Click(QObject* sender);

    tolvane::keylist::CodeView* MemoSource;
    QStatusBar* ST1;
    QProgressBar* ProgressPanel;  // the status bar's one panel, 80 pixels wide
    QMenu* SQLQuery1;             // "Export"
    QAction* Saveas2;             // "Save as..."
    tolvane::platform::FileDialog Save1;

    // True while a build runs (its row loop lets other commands run).
    bool isBuilding() const { return building_; }

private:
    // The build frame around a build's row loop. beginBuild returns the
    // build's number; rowAdded returns false when a newer build or an
    // emptying of the text has taken over, and the loop must stop.
    int beginBuild(tolvane::keylist::CodeView::Highlighting highlighting);
    void addLine(QStringView line);
    bool rowAdded(int build, int row);
    void endBuild(int build);
    void showViewAgain();  // the frame's closing steps after the pause
    TFSQLGenOpt* optionsDialog();
    std::chrono::steady_clock::time_point lastMessages_;  // last message processing of a row loop
    int buildNumber_ = 0;
    bool building_ = false;
    TFSQLGenOpt* ownOptions_ = nullptr;  // used when FSQLGenOpt does not exist
};

extern TFScript* FScript;
