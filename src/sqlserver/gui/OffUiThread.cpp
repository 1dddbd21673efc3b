/*
 * Runs blocking work on a separate std::thread while the calling thread spins a local QEventLoop.
 * The worker queues the loop's quit when the work ends, and any exception travels back through an
 * exception_ptr to be rethrown after the join. UiThreadFront routes each BulkFront call through
 * onUiThread. onUiThread calls the inner front directly when already on the context object's
 * thread, and otherwise blocks the worker until the call has run on that thread.
 */
#include "sqlserver/gui/OffUiThread.h"

#include <QEventLoop>
#include <QThread>
#include <exception>
#include <thread>

namespace tolvane::sqlserver {

void runOffUiThread(const std::function<void()>& work) {
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // Captured so the exception can be rethrown on the calling thread; letting it escape
            // the std::thread would call std::terminate.
            failure = std::current_exception();
        }
        // Queued, so quit runs on the loop's thread. If the work ends before exec starts, the
        // posted quit waits and ends the loop as soon as exec runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

bool UiThreadFront::onUiThread(const std::function<bool()>& call) {
    // A blocking queued call into one's own thread would deadlock, so a call already on the
    // context's thread runs directly.
    if (QThread::currentThread() == context_.thread()) return call();
    bool result = false;
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        &context_,
        [&] {
            try {
                result = call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    // The call's exception is rethrown on the worker, where uploadKeys or the other work sees it
    // as if the front had thrown directly.
    if (failure) std::rethrow_exception(failure);
    return result;
}

bool UiThreadFront::confirm(const QString& text, const QString& title, platform::MsgResult defaultButton) {
    return onUiThread([&] { return inner_.confirm(text, title, defaultButton); });
}

void UiThreadFront::tell(const QString& text, const QString& title, platform::MsgIcon icon) {
    // tell, begin and end return true only to fit onUiThread's bool signature; the value is
    // ignored.
    onUiThread([&] {
        inner_.tell(text, title, icon);
        return true;
    });
}

void UiThreadFront::begin(const platform::BulkRunTexts& texts, std::int64_t total) {
    onUiThread([&] {
        inner_.begin(texts, total);
        return true;
    });
}

bool UiThreadFront::advance(std::int64_t done) {
    return onUiThread([&] { return inner_.advance(done); });
}

void UiThreadFront::end() {
    onUiThread([&] {
        inner_.end();
        return true;
    });
}

}  // namespace tolvane::sqlserver
