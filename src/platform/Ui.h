#pragma once
// Everything modal that the program shows to the user goes through this one
// interface: message boxes, open and save dialogs, the input box, the shell's
// "open" verb and the connection prompt. Windows call ui(); the GUI program
// runs with QtUi, tests install a scripted implementation that answers from a
// script and fails on anything unexpected. The command line installs none, so
// it links no widget code.
#include <QString>

namespace tolvane::platform {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
// The standard button identifiers a message box returns.
enum class MsgResult { None = 0, Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MessageBoxRequest {
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgResult defaultButton = MsgResult::Ok;
    // A box without an owner window (it stays on top of whatever is active).
    bool ownerless = false;
};

// The settings of one file dialog object. Each window keeps its dialogs as
// members, so a dialog remembers the file last chosen for the rest of the run.
struct FileDialog {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QString title;        // empty: the system's default title
    QString filter;       // "Description|pattern|Description|pattern"
    int filterIndex = 1;  // 1-based entry of `filter` selected at the start
    QString defaultExt;   // added to a typed name that has no extension ("txt")
    QString fileName;     // proposed at the start; the chosen file after a run
    bool overwritePrompt = false;  // confirm replacing an existing file
    bool createPrompt = false;     // confirm creating a file that does not exist
    bool pathMustExist = false;    // the chosen folder must exist
    bool fileMustExist = false;    // the chosen file must exist
    bool hideReadOnly = false;     // no read-only check box
    bool enableSizing = true;      // the dialog can be resized
};

struct InputBoxResult {
    bool ok = false;  // false: cancelled
    QString text;     // the typed text, or the initial text after Cancel
};

class Ui {
public:
    virtual ~Ui() = default;
    virtual MsgResult messageBox(const MessageBoxRequest& request) = 0;
    // True when the user chose a file; dialog.fileName then holds its full path.
    virtual bool runFileDialog(FileDialog& dialog) = 0;
    virtual InputBoxResult inputBox(const QString& title, const QString& prompt, const QString& initial) = 0;
    // The shell's "open" verb: a file name (relative to the working directory)
    // or an address without scheme. Failures are not reported.
    virtual void shellOpen(const QString& target) = 0;
    // Lets the user build a connection string; returns `initial` on Cancel.
    virtual QString connectionPrompt(const QString& initial) = 0;
};

// The implementation in use: the one a test installed, else the program's own.
// Throws an Error when there is neither (a program without windows).
Ui& ui();
// Installs `replacement` (not owned); nullptr goes back to the program's own.
void setUi(Ui* replacement);
// The program's own implementation (not owned): QtUi, set by the GUI program's
// application object.
void setProgramUi(Ui* programUi);

// Shorthand for the common one-button box.
MsgResult showMessage(const QString& text, const QString& title, MsgIcon icon,
                      MsgButtons buttons = MsgButtons::Ok, MsgResult defaultButton = MsgResult::Ok);

}  // namespace tolvane::platform
