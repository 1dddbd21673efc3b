// Windows: the file is opened with share mode 0, so that no other process
// may open it while its digest is taken, and one that another process holds
// open fails with the system's sharing-violation text.
#include "digest/ReadOnlyFile.h"

#include <QDir>
#include <QFileInfo>
#include <system_error>
#include <windows.h>

#include "platform/Error.h"
#include "platform/windows/WidePath.h"

namespace tolvane::digest::detail {
namespace {

std::string fullPath(const QString& fileName) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath())).toStdString();
}

std::string openError(const QString& fileName, DWORD code) {
    return "Cannot open file \"" + fullPath(fileName) + "\". " + platform::windowsErrorText(code);
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }

}  // namespace

std::string openErrorMessage(const QString& fileName, int errnum) {
    return "Cannot open file \"" + fullPath(fileName) + "\". " + std::generic_category().message(errnum);
}

// fd_ holds the handle's value: a Windows handle fits an int (its upper bits are zero).
ReadOnlyFile::ReadOnlyFile(const QString& fileName) : fileName_(fileName) {
    const std::wstring wide = platform::widePath(fileName);
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw Error(openError(fileName, ::GetLastError()));
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        throw Error(openError(fileName, ERROR_ACCESS_DENIED));
    }
    fd_ = static_cast<int>(reinterpret_cast<std::intptr_t>(h));
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ != -1) ::CloseHandle(handleOf(fd_));
}

std::size_t ReadOnlyFile::read(void* buffer, std::size_t n) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!::ReadFile(handleOf(fd_), buffer, ask, &got, nullptr))
        throw Error("Cannot read file \"" + fullPath(fileName_) + "\". " + platform::windowsErrorText(::GetLastError()));
    return got;
}

}  // namespace tolvane::digest::detail
