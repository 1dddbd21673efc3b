#include "regfile/WriteAccess.h"

#include <windows.h>

#include "platform/windows/WidePath.h"

namespace tolvane::regfile {

bool canOpenForWriting(const QString& path) {
    if (path.isEmpty()) return false;
    // OPEN_EXISTING: the test must never create the file it asks about.
    const std::wstring wide = platform::widePath(path);
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

}  // namespace tolvane::regfile
