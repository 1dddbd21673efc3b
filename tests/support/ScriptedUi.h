#pragma once
// A Ui for tests: every call is recorded and answered from a script of
// expectations, in order. A call the script does not expect (or one that
// differs from the next expectation) fails the running test; expectations
// left over when the object goes fail it too.
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Ui.h"

namespace tolvane::test {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

class ScriptedUi : public platform::Ui {
public:
    enum class Kind { Message, FileDialog, Input, ShellOpen, ConnectionPrompt };

    struct Call {
        Kind kind;
        platform::MessageBoxRequest message;  // Message
        platform::FileDialog dialog;          // FileDialog, as it was passed in
        QString title, prompt, initial;       // Input
        QString target;                       // ShellOpen
    };

    // Installs itself as the program's Ui; the previous one comes back on destruction.
    ScriptedUi();
    ~ScriptedUi() override;

    // A message box with exactly this text, title and icon, answered with `answer`.
    ScriptedUi& expectMessage(const QString& text, const QString& title, MsgIcon icon,
                              MsgResult answer = MsgResult::Ok);
    // Any message box (checked only by the test afterwards through calls()).
    ScriptedUi& expectAnyMessage(MsgResult answer = MsgResult::Ok);
    // A file dialog answered with `path`; an empty path cancels it.
    ScriptedUi& expectFileDialog(const QString& path);
    ScriptedUi& expectInput(const QString& answer, bool ok = true);
    ScriptedUi& expectShellOpen(const QString& target);
    ScriptedUi& expectConnectionPrompt(const QString& answer);
    // Runs `action` when the last added expectation is met, before it is answered
    // (for instance to click a button of a window that is showing).
    ScriptedUi& then(std::function<void()> action);

    const std::vector<Call>& calls() const { return calls_; }
    bool allMet() const { return script_.empty(); }
    std::size_t pending() const { return script_.size(); }

    platform::MsgResult messageBox(const platform::MessageBoxRequest& request) override;
    bool runFileDialog(platform::FileDialog& dialog) override;
    platform::InputBoxResult inputBox(const QString& title, const QString& prompt, const QString& initial) override;
    void shellOpen(const QString& target) override;
    QString connectionPrompt(const QString& initial) override;

private:
    struct Expectation {
        Kind kind;
        std::optional<QString> text, title;
        std::optional<MsgIcon> icon;
        MsgResult answer = MsgResult::Ok;
        QString value;  // path, input text, shell target, connection string
        bool ok = true;
        std::function<void()> action;
    };
    std::optional<Expectation> next(Kind kind, const QString& what);

    std::deque<Expectation> script_;
    std::vector<Call> calls_;
};

}  // namespace tolvane::test
