#pragma once
// The application object: a QApplication whose event delivery shows every
// exception in the error display instead of letting it cross the event loop.
#include <QApplication>

namespace tolvane::app {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tolvane::app
