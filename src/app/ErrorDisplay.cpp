#include "app/ErrorDisplay.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "platform/Error.h"
#include "platform/Ui.h"

namespace tolvane::app {

QString applicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString applicationTitle() {
    QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty() && !QCoreApplication::arguments().isEmpty()) path = QCoreApplication::arguments().constFirst();
    return applicationTitle(path);
}

QString withFullStop(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

namespace {

constexpr char kUnknownError[] = "An unknown error occurred";

// innermostMessage() without allocating: the text stays valid as long as
// `error` holds its exception, and a failed allocation reads "Out of memory".
const char* innermostText(std::exception_ptr error) noexcept {
    const char* found = nullptr;
    while (error) {
        std::exception_ptr inner;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            const char* what = messageOf(e);
            if (what && *what) found = what;
            if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e)) inner = nested->nested_ptr();
        } catch (const std::nested_exception& nested) {
            inner = nested.nested_ptr();
        } catch (...) {
            // Not a standard exception: it carries no message.
        }
        error = inner;
    }
    return found ? found : kUnknownError;
}

}  // namespace

QString innermostMessage(std::exception_ptr error) { return QString::fromUtf8(innermostText(error)); }

void showError(std::exception_ptr error) {
    try {
        platform::MessageBoxRequest box;
        box.text = withFullStop(innermostMessage(error));
        box.title = applicationTitle();
        box.icon = platform::MsgIcon::Error;
        box.buttons = platform::MsgButtons::Ok;
        box.defaultButton = platform::MsgResult::Ok;
        platform::ui().messageBox(box);
    } catch (...) {
        // The display itself failed (no dialogs possible, or no memory left
        // for one): the terminal is all that is left.
        std::fprintf(stderr, "%s\n", innermostText(error));
    }
}

bool runShowingErrors(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (...) {
        showError(std::current_exception());
        return false;
    }
}

}  // namespace tolvane::app
