#pragma once
// Database work off the interface thread, so that the windows stay painted
// while a server takes its time (up to the session's time-outs): the work
// runs on a thread of its own while this thread's event loop runs; input is
// kept from the windows by the caller (a disabled window, a modal progress
// window). An error the work raises is raised again here.
//
// UiThreadFront hands a bulk run's front calls from the work's thread to the
// interface thread and waits for their answers, so a window front
// (platform/gui/WindowBulkFront) serves a run on another thread unchanged.
#include <QObject>
#include <functional>

#include "platform/BulkRun.h"

namespace tolvane::sqlserver {

void runOffUiThread(const std::function<void()>& work);

class UiThreadFront : public platform::BulkFront {
public:
    // `context` lives on the interface thread.
    UiThreadFront(platform::BulkFront& inner, QObject& context) : inner_(inner), context_(context) {}

    bool confirm(const QString& text, const QString& title, platform::MsgResult defaultButton) override;
    void tell(const QString& text, const QString& title, platform::MsgIcon icon) override;
    void begin(const platform::BulkRunTexts& texts, std::int64_t total) override;
    bool advance(std::int64_t done) override;
    void end() override;

private:
    bool onUiThread(const std::function<bool()>& call);

    platform::BulkFront& inner_;
    QObject& context_;
};

}  // namespace tolvane::sqlserver
