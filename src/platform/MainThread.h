#pragma once
// Qt's application objects do not survive a failed allocation while they
// make the main thread's thread object (they crash cleaning up after
// themselves). Made first, on its own, before the application object, that
// failure is a std::bad_alloc like any other.
#include <QThread>

namespace tolvane::platform {

inline void adoptMainThread() { QThread::currentThread(); }

}  // namespace tolvane::platform
