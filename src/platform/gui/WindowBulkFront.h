#pragma once
// The windows' front of a bulk run (platform/BulkRun.h): questions and
// messages through ui(), and a ProgressWindow whose "x" leads to the run's
// cancel question. The message loop runs once every `messageLoopEvery`
// finished items (and at the start), so the window repaints and a click on
// "x" is handled; the question then comes right after that item, with No as
// its default: Yes stops the run, No goes on.
#include <cstdint>

#include "platform/BulkRun.h"

namespace tolvane::platform {

class ProgressWindow;

class WindowBulkFront : public BulkFront {
public:
    explicit WindowBulkFront(ProgressWindow& window, std::int64_t messageLoopEvery = 1);

    bool confirm(const QString& text, const QString& title, MsgResult defaultButton) override;
    void tell(const QString& text, const QString& title, MsgIcon icon) override;
    void begin(const BulkRunTexts& texts, std::int64_t total) override;
    bool advance(std::int64_t done) override;
    void end() override;

    ProgressWindow& window() { return window_; }

private:
    ProgressWindow& window_;
    std::int64_t every_;
    BulkRunTexts texts_;
};

}  // namespace tolvane::platform
