#pragma once
// The main window: the key grid, the menu bar from which every other window
// and command is reached, and the status bar. It also runs the update check
// the first time it becomes active.
#include <QMainWindow>
#include <QString>
#include <cstdint>

#include "platform/HttpClient.h"
#include "platform/Ui.h"

class QAction;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTableView;

namespace tolvane::keylist {
class KeyGridModel;
}

class TFGlavni : public QMainWindow {
    Q_OBJECT
public:
    // `updateHost` (host or host:port) publishes the version document; the
    // build setting unless a test points it at its own server.
    explicit TFGlavni(const QString& updateHost, QWidget* parent = nullptr);
    explicit TFGlavni(QWidget* parent = nullptr);
    ~TFGlavni() override;

    // What a close handler may tell the platform to do with the window.
    enum class CloseAction { None, Hide, Free, Minimize };

    // Menu bar (objects named as the actions' object names).
    QMenu* Serials1 = nullptr;
    QAction* ExportCSV = nullptr;
    QAction* Import1 = nullptr;
    QAction* GenerateKeys1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Encryptedregfile1 = nullptr;
    QAction* MGenerate = nullptr;
    QAction* MAppend = nullptr;
    QAction* N2 = nullptr;
    QAction* Modifycontent1 = nullptr;
    QAction* SHA512filecalculator1 = nullptr;
    QMenu* MSSQLDB1 = nullptr;
    QAction* ExportSQL = nullptr;
    QAction* N5 = nullptr;
    QAction* MSModifycontent = nullptr;
    QAction* MSUpload = nullptr;
    QMenu* About1 = nullptr;
    QAction* Manual = nullptr;
    QAction* Videodemonstration1 = nullptr;
    QAction* N3 = nullptr;
    QAction* About2 = nullptr;
    QAction* N4 = nullptr;
    QAction* GetVersion = nullptr;

    QTableView* SG1 = nullptr;
    tolvane::keylist::KeyGridModel* SG1Model = nullptr;
    QStatusBar* ST1 = nullptr;
    QProgressBar* ST1Progress = nullptr;  // the status bar's one panel
    tolvane::platform::FileDialog OpenDialog2;
    tolvane::platform::HttpClient HTTP1;

    // Command handlers; `sender` is the menu entry that raised the command.
    void Export1Click(QObject* sender);
    void Import1Click(QObject* sender);
    void GenerateKeys1Click(QObject* sender);
    void Exit1Click(QObject* sender);
    void MGenerateClick(QObject* sender);
    void MAppendClick(QObject* sender);
    void Modifycontent1Click(QObject* sender);
    void SHA512filecalculator1Click(QObject* sender);
    void ExportSQLClick(QObject* sender);
    void MSModifycontentClick(QObject* sender);
    void MSUploadClick(QObject* sender);
    void ManualClick(QObject* sender);
    void Videodemonstration1Click(QObject* sender);
    void GetVersionClick(QObject* sender);
    void About2Click(QObject* sender);

    // Runs each time the window becomes active; does its work only once.
    void FormActivate(QObject* sender);
    void FormClose(QObject* sender, CloseAction& action);

    // The published version number, or 0 when none was obtained. Never throws.
    std::int32_t CheckUpdates();

    const QString& updateHost() const { return updateHost_; }
    bool updateCheckDone() const { return updateCheckDone_; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenu();
    QAction* addCommand(QMenu* menu, const char* objectName, const QString& caption, void (TFGlavni::*handler)(QObject*));
    QAction* addSeparator(QMenu* menu, const char* objectName);
    // After the grid has been filled: the entries that need keys, enabled for good.
    void enableGridCommands();

    QString updateHost_;
    bool updateCheckDone_ = false;  // the once-only flag
    bool activating_ = false;       // the first activation is running (waiting for the update host)
};

extern TFGlavni* FGlavni;
