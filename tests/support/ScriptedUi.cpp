/*
 * Answers the program's Ui calls from a queue of expectations. Each expect method appends one
 * expectation to the back of script_. Each Ui override first records the call in calls_, then asks
 * next() for the front expectation, checks the request against it and returns its scripted answer.
 * A missing or mismatched expectation is reported as a non-fatal failure, and the code under test
 * gets a declining answer so it can go on. The constructor installs the object through
 * platform::setUi, the destructor sets it to nullptr and reports every expectation still queued.
 */
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

namespace tolvane::test {
namespace {

// Only used to name kinds in failure messages; "?" covers a value outside the enum.
const char* kindName(ScriptedUi::Kind k) {
    switch (k) {
        case ScriptedUi::Kind::Message: return "message box";
        case ScriptedUi::Kind::FileDialog: return "file dialog";
        case ScriptedUi::Kind::Input: return "input box";
        case ScriptedUi::Kind::ShellOpen: return "shell open";
        case ScriptedUi::Kind::ConnectionPrompt: return "connection prompt";
    }
    return "?";
}

}  // namespace

ScriptedUi::ScriptedUi() { platform::setUi(this); }

ScriptedUi::~ScriptedUi() {
    platform::setUi(nullptr);
    // Only expectations built with expectMessage carry text, so the others are reported by kind
    // alone.
    for (const auto& e : script_)
        ADD_FAILURE() << "expected " << kindName(e.kind) << " was never shown"
                      << (e.text ? ": \"" + e.text->toStdString() + "\"" : std::string());
}

ScriptedUi& ScriptedUi::expectMessage(const QString& text, const QString& title, MsgIcon icon, MsgResult answer) {
    // Text, title and icon are all set, so messageBox compares each of them.
    Expectation e{Kind::Message, text, title, icon, answer, {}, true, {}};
    script_.push_back(std::move(e));
    return *this;
}

ScriptedUi& ScriptedUi::expectAnyMessage(MsgResult answer) {
    // Text, title and icon stay nullopt, so messageBox skips every comparison.
    Expectation e{Kind::Message, std::nullopt, std::nullopt, std::nullopt, answer, {}, true, {}};
    script_.push_back(std::move(e));
    return *this;
}

ScriptedUi& ScriptedUi::expectFileDialog(const QString& path) {
    // An empty path sets ok to false, which runFileDialog answers as a cancelled dialog.
    script_.push_back(Expectation{Kind::FileDialog, {}, {}, {}, MsgResult::Ok, path, !path.isEmpty(), {}});
    return *this;
}

ScriptedUi& ScriptedUi::expectInput(const QString& answer, bool ok) {
    script_.push_back(Expectation{Kind::Input, {}, {}, {}, MsgResult::Ok, answer, ok, {}});
    return *this;
}

ScriptedUi& ScriptedUi::expectShellOpen(const QString& target) {
    script_.push_back(Expectation{Kind::ShellOpen, {}, {}, {}, MsgResult::Ok, target, true, {}});
    return *this;
}

ScriptedUi& ScriptedUi::expectConnectionPrompt(const QString& answer) {
    script_.push_back(Expectation{Kind::ConnectionPrompt, {}, {}, {}, MsgResult::Ok, answer, true, {}});
    return *this;
}

ScriptedUi& ScriptedUi::then(std::function<void()> action) {
    // Attaches to the most recently added expectation, as in expectMessage(...).then(click); on an
    // empty script the action is dropped.
    if (!script_.empty()) script_.back().action = std::move(action);
    return *this;
}

std::optional<ScriptedUi::Expectation> ScriptedUi::next(Kind kind, const QString& what) {
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected " << kindName(kind) << ": " << what.toStdString();
        return std::nullopt;
    }
    // On a kind mismatch the front expectation stays queued, so it is still waiting for a later
    // call and is reported by the destructor if never met.
    if (script_.front().kind != kind) {
        ADD_FAILURE() << "expected " << kindName(script_.front().kind) << " but got " << kindName(kind) << ": "
                      << what.toStdString();
        return std::nullopt;
    }
    Expectation e = std::move(script_.front());
    script_.pop_front();
    // The action runs before the caller returns its answer, so the code under test is still
    // blocked inside the Ui call while it runs.
    if (e.action) e.action();
    return e;
}

platform::MsgResult ScriptedUi::messageBox(const platform::MessageBoxRequest& r) {
    Call c{Kind::Message, r, {}, {}, {}, {}, {}};
    calls_.push_back(c);
    auto e = next(Kind::Message, r.title + QStringLiteral(": ") + r.text);
    // With no matching expectation, a Yes/No box answers No and any other box answers Cancel, so
    // the code takes its declining path.
    if (!e) return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
    if (e->text) { EXPECT_EQ(e->text->toStdString(), r.text.toStdString()) << "message box text"; }
    if (e->title) { EXPECT_EQ(e->title->toStdString(), r.title.toStdString()) << "message box title"; }
    // The icons are compared as ints so GoogleTest can print both values.
    if (e->icon) { EXPECT_EQ(static_cast<int>(*e->icon), static_cast<int>(r.icon)) << "message box icon for " << r.text.toStdString(); }
    return e->answer;
}

bool ScriptedUi::runFileDialog(platform::FileDialog& dialog) {
    calls_.push_back(Call{Kind::FileDialog, {}, dialog, {}, {}, {}, {}});
    auto e = next(Kind::FileDialog, dialog.title);
    // A failed match or a cancelling expectation leaves dialog.fileName untouched.
    if (!e || !e->ok) return false;
    dialog.fileName = e->value;
    return true;
}

platform::InputBoxResult ScriptedUi::inputBox(const QString& title, const QString& prompt, const QString& initial) {
    calls_.push_back(Call{Kind::Input, {}, {}, title, prompt, initial, {}});
    auto e = next(Kind::Input, title + QStringLiteral(": ") + prompt);
    // When declined, the initial text comes back with a false flag.
    if (!e || !e->ok) return {false, initial};
    return {true, e->value};
}

void ScriptedUi::shellOpen(const QString& target) {
    calls_.push_back(Call{Kind::ShellOpen, {}, {}, {}, {}, {}, target});
    auto e = next(Kind::ShellOpen, target);
    // The target is compared only when a ShellOpen expectation was actually consumed.
    if (e) { EXPECT_EQ(e->value.toStdString(), target.toStdString()) << "shell open target"; }
}

QString ScriptedUi::connectionPrompt(const QString& initial) {
    calls_.push_back(Call{Kind::ConnectionPrompt, {}, {}, {}, {}, initial, {}});
    auto e = next(Kind::ConnectionPrompt, initial);
    // Without a match the initial string is returned, leaving the connection string as it was.
    return e ? e->value : initial;
}

}  // namespace tolvane::test
