/*
 * Builds the main window: a menu bar of commands, a table view over the shared key grid, and a
 * status bar with a small progress bar. addCommand makes each command as an action whose
 * member-function handler runs under the error display. Most handlers set up one of the global
 * dialogs and exec it, or hand a path to the shell. Five commands that need keys start disabled;
 * enableGridCommands turns them on after an import or key generation succeeds. The first
 * activation queues a one-time update check against updateHost_, and closing asks for
 * confirmation, then ends the process through exitProcess.
 */
#include "app/gui/Glavni.h"

#include "app/HelpFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>

#include "app/gui/About.h"
#include "app/ErrorDisplay.h"
#include "app/gui/Icons.h"
#include "app/ProcessExit.h"
#include "app/Product.h"
#include "app/UpdateCheck.h"
#include "digest/gui/Checksum.h"
#include "keylist/Import.h"
#include "keylist/gui/KeyGen.h"
#include "keylist/gui/KeyGridModel.h"
#include "keylist/gui/Script.h"
#include "platform/gui/WindowFrame.h"
#include "regfile/gui/ERF.h"
#include "regfile/gui/NewRegFile.h"
#include "sqlserver/gui/MSSQLContent.h"
#include "sqlserver/gui/UploadSQL.h"

using tolvane::platform::MsgButtons;
using tolvane::platform::MsgIcon;
using tolvane::platform::MsgResult;
using tolvane::platform::ui;

TFGlavni* FGlavni = nullptr;

namespace {

// Pairs an action's object name with the icon it is given.
struct EntryLook {
    const char* objectName;
    tolvane::app::IconKind icon;
};

// One icon per command entry of the menu bar.
constexpr EntryLook kEntryIcons[] = {
    {"ExportCSV", tolvane::app::IconKind::ExportText},
    {"Import1", tolvane::app::IconKind::ImportText},
    {"Exit1", tolvane::app::IconKind::Exit},
    {"MGenerate", tolvane::app::IconKind::NewFile},
    {"MAppend", tolvane::app::IconKind::AppendFile},
    {"Modifycontent1", tolvane::app::IconKind::EditFile},
    {"SHA512filecalculator1", tolvane::app::IconKind::Checksum},
    {"ExportSQL", tolvane::app::IconKind::SqlScript},
    {"MSModifycontent", tolvane::app::IconKind::SqlEdit},
    {"MSUpload", tolvane::app::IconKind::SqlScript},
    {"Manual", tolvane::app::IconKind::Help},
    {"Videodemonstration1", tolvane::app::IconKind::Video},
    {"About2", tolvane::app::IconKind::About},
    {"GetVersion", tolvane::app::IconKind::Download},
};

// Linear search by object name; a name with no entry, such as GenerateKeys1, gets an empty icon.
QIcon iconFor(const char* objectName) {
    for (const auto& e : kEntryIcons)
        if (qstrcmp(e.objectName, objectName) == 0) return tolvane::app::icon(e.icon);
    return {};
}

}  // namespace

// Forwards to the main constructor with the build-time update host; the two-argument form lets a
// caller point the check at another host.
TFGlavni::TFGlavni(QWidget* parent) : TFGlavni(tolvane::app::defaultUpdateHost(), parent) {}

TFGlavni::TFGlavni(const QString& updateHost, QWidget* parent) : QMainWindow(parent), updateHost_(updateHost) {
    setObjectName(QStringLiteral("FGlavni"));
    setWindowTitle(tolvane::app::kCaption);
    setWindowIcon(tolvane::app::productIcon());
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    buildMenu();

    SG1 = new QTableView(this);
    SG1->setObjectName(QStringLiteral("SG1"));
    // The model reads mainKeyGrid() directly, so after the grid changes reload() must be called
    // before the view shows it.
    SG1Model = new tolvane::keylist::KeyGridModel(&tolvane::keylist::mainKeyGrid(), this);
    SG1->setModel(SG1Model);
    tolvane::keylist::configureKeyGridView(SG1);
    setCentralWidget(SG1);

    ST1 = new QStatusBar(this);
    ST1->setObjectName(QStringLiteral("ST1"));
    ST1->setFixedHeight(20);
    ST1->setSizeGripEnabled(true);
    ST1Progress = new QProgressBar(ST1);
    ST1Progress->setObjectName(QStringLiteral("ST1Progress"));
    ST1Progress->setFixedWidth(80);
    // With a range of 0 to 100 the value reads as a percentage; the bar starts empty and shows no
    // text.
    ST1Progress->setRange(0, 100);
    ST1Progress->setValue(0);
    ST1Progress->setTextVisible(false);
    ST1->addWidget(ST1Progress);
    setStatusBar(ST1);

    OpenDialog2.mode = tolvane::platform::FileDialog::Mode::Open;
    OpenDialog2.filter = QStringLiteral("All files (*.*)|*.*");
    OpenDialog2.defaultExt = QStringLiteral("*.csv");

    // These headers are set once and go with every request the update check sends through HTTP1.
    HTTP1.setHeader("Accept", "text/html, */*");
    HTTP1.setHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");

    // The client area (below the menu bar, as on the original platform) is 427 x 398.
    resize(427, 398 + menuBar()->sizeHint().height());
    // With no screen, the window keeps the position Qt gives it.
    if (const QScreen* s = screen()) {
        // Centres a rectangle of the window's size on the available area. For example, a 427 x 420
        // window on a 1920 x 1040 area at the origin is moved to (746, 310).
        QRect frame(QPoint(), size());
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

TFGlavni::~TFGlavni() = default;

// The action belongs to the window and carries its object name, which is how iconFor finds its
// icon; the handler gets the action as its sender.
QAction* TFGlavni::addCommand(QMenu* menu, const char* objectName, const QString& caption,
                              void (TFGlavni::*handler)(QObject*)) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setIcon(iconFor(objectName));
    action->setIconVisibleInMenu(true);
    menu->addAction(action);
    // Handlers run under the error display: an error never unwinds through Qt's own frames.
    connect(action, &QAction::triggered, this, [this, action, handler] {
        // runShowingErrors reports whether the handler ran to its end; that result is not used
        // here.
        tolvane::app::runShowingErrors([&] { (this->*handler)(action); });
    });
    return action;
}

// Separators are named too (N1 to N5), like every other menu entry.
QAction* TFGlavni::addSeparator(QMenu* menu, const char* objectName) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(objectName));
    return separator;
}

void TFGlavni::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("AdvMainMenu1"));

    Serials1 = bar->addMenu(QStringLiteral("Serials"));
    Serials1->setObjectName(QStringLiteral("Serials1"));
    ExportCSV = addCommand(Serials1, "ExportCSV", QStringLiteral("Export to CSV/TXT..."), &TFGlavni::Export1Click);
    Import1 = addCommand(Serials1, "Import1", QStringLiteral("Load CSV/TXT..."), &TFGlavni::Import1Click);
    GenerateKeys1 = addCommand(Serials1, "GenerateKeys1", QStringLiteral("Generate keys..."),
                               &TFGlavni::GenerateKeys1Click);
    // Replaces the empty icon iconFor gave, since GenerateKeys1 has no entry in the table.
    GenerateKeys1->setIcon(tolvane::app::productIcon());  // the product's key
    N1 = addSeparator(Serials1, "N1");
    Exit1 = addCommand(Serials1, "Exit1", QStringLiteral("Exit"), &TFGlavni::Exit1Click);
    Exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    Encryptedregfile1 = bar->addMenu(QStringLiteral("Registration file"));
    Encryptedregfile1->setObjectName(QStringLiteral("Encryptedregfile1"));
    MGenerate = addCommand(Encryptedregfile1, "MGenerate", QStringLiteral("Generate new..."), &TFGlavni::MGenerateClick);
    MGenerate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    MAppend = addCommand(Encryptedregfile1, "MAppend", QStringLiteral("Append existing..."), &TFGlavni::MAppendClick);
    MAppend->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    N2 = addSeparator(Encryptedregfile1, "N2");
    Modifycontent1 = addCommand(Encryptedregfile1, "Modifycontent1", QStringLiteral("Registration file content..."),
                                &TFGlavni::Modifycontent1Click);
    SHA512filecalculator1 = addCommand(Encryptedregfile1, "SHA512filecalculator1",
                                       QStringLiteral("File checksum calculator..."),
                                       &TFGlavni::SHA512filecalculator1Click);

    MSSQLDB1 = bar->addMenu(QStringLiteral("MS SQL"));
    MSSQLDB1->setObjectName(QStringLiteral("MSSQLDB1"));
    ExportSQL = addCommand(MSSQLDB1, "ExportSQL", QStringLiteral("SQL query generator..."), &TFGlavni::ExportSQLClick);
    N5 = addSeparator(MSSQLDB1, "N5");
    MSModifycontent = addCommand(MSSQLDB1, "MSModifycontent", QStringLiteral("SQL Server table content..."),
                                 &TFGlavni::MSModifycontentClick);
    MSUpload = addCommand(MSSQLDB1, "MSUpload", QStringLiteral("Upload to SQL Server table..."), &TFGlavni::MSUploadClick);

    About1 = bar->addMenu(QStringLiteral("Help"));
    About1->setObjectName(QStringLiteral("About1"));
    Manual = addCommand(About1, "Manual", QStringLiteral("Help"), &TFGlavni::ManualClick);
    Manual->setShortcut(QKeySequence(Qt::Key_F1));
    Videodemonstration1 = addCommand(About1, "Videodemonstration1", QStringLiteral("Instruction videos"),
                                     &TFGlavni::Videodemonstration1Click);
    N3 = addSeparator(About1, "N3");
    About2 = addCommand(About1, "About2", QStringLiteral("About"), &TFGlavni::About2Click);
    N4 = addSeparator(About1, "N4");
    // The caption is set only afterwards; the Download icon still comes from the object name.
    GetVersion = addCommand(About1, "GetVersion", QString(), &TFGlavni::GetVersionClick);
    GetVersion->setText(QStringLiteral("Get 32 bit version of Tolvane!"));

    tolvane::platform::enableMenuBarKeys(bar);

    // Disabled until the first successful import.
    for (QAction* a : {ExportCSV, MGenerate, MAppend, ExportSQL, MSUpload}) a->setEnabled(false);
}

// --- Commands ---------------------------------------------------------------

void TFGlavni::Export1Click(QObject* sender) {
    // The CSV and SQL exports differ only in their last call: both empty the script window and
    // raise it before it is filled.
    FScript->ClearText();
    FScript->BringToFront();
    FScript->Plaintext1Click(sender);
}

void TFGlavni::ExportSQLClick(QObject* sender) {
    FScript->ClearText();
    FScript->BringToFront();
    FScript->GGenerateClick(sender);
}

// A cancelled file dialog leaves the grid and the menus as they were.
void TFGlavni::Import1Click(QObject*) {
    if (!ui().runFileDialog(OpenDialog2)) return;
    // A failed import leaves the grid reset, which the view shows before the
    // "Import error" box comes up.
    const bool loaded = tolvane::keylist::runImport(tolvane::keylist::mainKeyGrid(), OpenDialog2.fileName,
                                                    [this] { SG1Model->reload(); });
    // After a failure the five grid commands keep their current state, so after an earlier success
    // they stay enabled.
    if (!loaded) return;
    enableGridCommands();
}

void TFGlavni::GenerateKeys1Click(QObject*) {
    // The window puts the keys into the grid only when it is accepted.
    if (FKeyGen->exec() != QDialog::Accepted) return;
    // The view is reloaded before the commands are enabled, so it already shows the new keys.
    SG1Model->reload();
    enableGridCommands();
}

// Only buildMenu disables these; this turns all five on together.
void TFGlavni::enableGridCommands() {
    ExportCSV->setEnabled(true);
    ExportSQL->setEnabled(true);
    MSUpload->setEnabled(true);
    MGenerate->setEnabled(true);
    MAppend->setEnabled(true);
}

// close() goes through closeEvent, so Exit asks for the same confirmation as closing the window.
void TFGlavni::Exit1Click(QObject*) { close(); }

// Generate and Append share FNewRegFile. Each sets the title, the text and which of GGen and GUpd
// is visible before exec, so nothing from the other command carries over.
void TFGlavni::MGenerateClick(QObject*) {
    FNewRegFile->setWindowTitle(QStringLiteral("New registration file"));
    FNewRegFile->Label1->setText(QStringLiteral("Create a new registration file."));
    FNewRegFile->GGen->setVisible(true);
    FNewRegFile->GUpd->setVisible(false);
    FNewRegFile->exec();
}

void TFGlavni::MAppendClick(QObject*) {
    FNewRegFile->setWindowTitle(QStringLiteral("Append existing registration file"));
    FNewRegFile->Label1->setText(QStringLiteral("Append existing registration file."));
    FNewRegFile->GGen->setVisible(false);
    FNewRegFile->GUpd->setVisible(true);
    FNewRegFile->exec();
}

void TFGlavni::Modifycontent1Click(QObject*) {
    // Each opening starts from the same state: the edit is empty and the three buttons are off.
    FERF->Edit1->clear();
    FERF->GAdd->setEnabled(false);
    FERF->GDelete->setEnabled(false);
    FERF->GCheck->setEnabled(false);
    FERF->exec();
}

void TFGlavni::SHA512filecalculator1Click(QObject*) { FChecksum->exec(); }

void TFGlavni::MSModifycontentClick(QObject*) { FMSSQLContent->exec(); }

void TFGlavni::MSUploadClick(QObject*) {
    // Unlike the other dialogs, this one is created on first use, owned by the main window and
    // reused after that.
    if (!FUploadSQL) FUploadSQL = new TFUploadSQL(this);
    FUploadSQL->exec();
}

// The folders are searched again on each click, so a help file added while the program runs is
// found.
void TFGlavni::ManualClick(QObject*) { ui().shellOpen(tolvane::app::helpFileTarget()); }

void TFGlavni::Videodemonstration1Click(QObject*) { ui().shellOpen(tolvane::app::productPageAddress()); }

void TFGlavni::GetVersionClick(QObject*) { ui().shellOpen(tolvane::app::productPageAddress()); }

void TFGlavni::About2Click(QObject*) {
    // Resets the product line before each showing, so About shows kCaption64 whatever the label
    // held.
    FAbout->LName->setText(tolvane::app::kCaption64);
    FAbout->exec();
}

// --- Activation and closing -------------------------------------------------

bool TFGlavni::event(QEvent* e) {
    // Each activation before the check has finished queues another call; the guards in
    // FormActivate drop the extra ones.
    if (e->type() == QEvent::WindowActivate && !updateCheckDone_) {
        // Run from the event loop rather than inside the platform's activation
        // handling: the update check waits in a nested event loop.
        QMetaObject::invokeMethod(
            this, [this] { tolvane::app::runShowingErrors([this] { FormActivate(this); }); }, Qt::QueuedConnection);
    }
    // Every event is still passed on to QMainWindow, whether or not a check was queued.
    return QMainWindow::event(e);
}

void TFGlavni::FormActivate(QObject*) {
    // Also refuses a re-activation while the first one waits for the update host.
    if (updateCheckDone_ || activating_) return;
    activating_ = true;
    // The guard clears activating_ on every way out, including an exception from the check or the
    // prompt.
    const auto done = qScopeGuard([this] { activating_ = false; });

    // Replaces the kCaption title set in the constructor with kCaption64 on the first activation.
    setWindowTitle(tolvane::app::kCaption64);
    // A failed fetch gives 0, which is never above CurVersion (70), so a failed check shows
    // nothing.
    const std::int32_t published = CheckUpdates();
    if (tolvane::app::isNewerVersion(published)) tolvane::app::promptForUpdate();
    // Set only after the prompt: if promptForUpdate throws, the flag stays false and the next
    // activation runs the whole check again.
    updateCheckDone_ = true;
}

std::int32_t TFGlavni::CheckUpdates() { return tolvane::app::fetchPublishedVersion(HTTP1, updateHost_); }

void TFGlavni::closeEvent(QCloseEvent* e) {
    // The platform's default for the main window: the close goes ahead and ends the program.
    CloseAction action = CloseAction::Free;
    // A confirmation that failed keeps the window: nothing is ended unasked.
    if (!tolvane::app::runShowingErrors([&] { FormClose(this, action); })) action = CloseAction::None;
    // Ignoring the event keeps the window open; accepting it lets Qt go on and close it.
    if (action == CloseAction::None) e->ignore();
    else e->accept();
}

// After Yes the process ends inside exitProcess. After No, action becomes None and the window
// stays.
void TFGlavni::FormClose(QObject*, CloseAction& action) {
    tolvane::platform::MessageBoxRequest box;
    box.text = QStringLiteral("Are you sure you want to exit?");
    box.title = QStringLiteral("Exit");
    box.icon = MsgIcon::Warning;
    box.buttons = MsgButtons::YesNo;
    // Yes is the default, so pressing Enter confirms the exit.
    box.defaultButton = MsgResult::Yes;
    box.ownerless = true;
    if (ui().messageBox(box) == MsgResult::Yes) {
        tolvane::app::exitProcess(0);
        // Reached only where a test replaced the process exit: leave everything as it is.
    }
    // Reached after No, or after Yes with a replaced process exit; in both cases the close is
    // refused.
    action = CloseAction::None;
}
