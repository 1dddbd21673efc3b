// The operating system's files on Windows. Files are opened with sharing
// for reading, writing and deletion, so other programs keep their access
// while we have a file open; locks are LockFileEx ranges, which Windows
// enforces, so they are placed beyond any data (see FileLock.h).
//
// Windows' error codes are mapped onto errno numbers (File.h); the code
// itself is kept per thread, so that describe() gives Windows' own text for
// the error that was just returned.
#ifdef _WIN32
#include "jet/file/File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tolvane::jet::file {
namespace {

// The last Windows error returned on this thread, and the errno number it
// was returned as.
thread_local DWORD lastCode = 0;
thread_local int lastErrno = 0;

int errnoOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_DELETE_PENDING: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_CURRENT_DIRECTORY: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_IO_PENDING: return EAGAIN;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED: return EOPNOTSUPP;
        case ERROR_INVALID_PARAMETER:
        case ERROR_NEGATIVE_SEEK:
        case ERROR_INVALID_NAME: return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        default: return EIO;
    }
}

int fromWindows(DWORD code) {
    lastCode = code;
    lastErrno = errnoOf(code);
    return lastErrno;
}

int lastError() { return fromWindows(::GetLastError()); }

// An error that did not come from a Windows call (describe() then gives
// the C library's text).
int own(int error) {
    lastErrno = 0;
    return error;
}

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

// ReadFile and WriteFile take at most 4 GiB less one byte per call; a
// gigabyte keeps every call well inside that.
constexpr std::size_t kMaxCall = std::size_t{1} << 30;

class WindowsFile final : public File {
public:
    WindowsFile(HANDLE h, bool writable) : h_(h), writable_(writable) {}
    ~WindowsFile() override { ::CloseHandle(h_); }

    // Windows has no positioned vectored read for ordinary (buffered)
    // files: one ReadFile per buffer, each at its own offset.
    int read(std::uint64_t offset, const MutableBuffer* parts, std::size_t count, std::size_t& got) override {
        got = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t done = 0;
            while (done < parts[i].size) {
                OVERLAPPED o = at(offset + got);
                DWORD n = 0;
                const DWORD want = static_cast<DWORD>(std::min(parts[i].size - done, kMaxCall));
                if (!::ReadFile(h_, static_cast<char*>(parts[i].data) + done, want, &n, &o)) {
                    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
                    return lastError();
                }
                if (n == 0) return 0;  // the end of the file
                done += n;
                got += n;
            }
        }
        return 0;
    }

    int write(std::uint64_t offset, const ConstBuffer* parts, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t done = 0;
            while (done < parts[i].size) {
                OVERLAPPED o = at(offset);
                DWORD n = 0;
                const DWORD want = static_cast<DWORD>(std::min(parts[i].size - done, kMaxCall));
                if (!::WriteFile(h_, static_cast<const char*>(parts[i].data) + done, want, &n, &o)) {
                    const int err = lastError();
                    // A handle opened for reading: EBADF, as on POSIX.
                    if (err == EACCES && !writable_) lastErrno = EBADF;
                    return lastErrno;
                }
                if (n == 0) return own(ENOSPC);
                done += n;
                offset += n;
            }
        }
        return 0;
    }

    int sync() override { return ::FlushFileBuffers(h_) ? 0 : lastError(); }

    int size(std::uint64_t& bytes) override {
        LARGE_INTEGER s{};
        if (!::GetFileSizeEx(h_, &s)) return lastError();
        bytes = static_cast<std::uint64_t>(s.QuadPart);
        return 0;
    }

    int truncate(std::uint64_t bytes) override {
        FILE_END_OF_FILE_INFO info{};
        info.EndOfFile.QuadPart = static_cast<LONGLONG>(bytes);
        if (::SetFileInformationByHandle(h_, FileEndOfFileInfo, &info, sizeof info)) return 0;
        // Older file systems and some redirectors lack the information
        // class: set the end of the file through the file pointer.
        LARGE_INTEGER to{};
        to.QuadPart = static_cast<LONGLONG>(bytes);
        if (::SetFilePointerEx(h_, to, nullptr, FILE_BEGIN) && ::SetEndOfFile(h_)) return 0;
        return lastError();
    }

    int allocate(std::uint64_t offset, std::uint64_t length) override {
        std::uint64_t now = 0;
        if (const int err = size(now)) return err;
        const std::uint64_t end = offset + length;
        if (end <= now) return 0;
        FILE_ALLOCATION_INFO info{};
        info.AllocationSize.QuadPart = static_cast<LONGLONG>(end);
        if (!::SetFileInformationByHandle(h_, FileAllocationInfo, &info, sizeof info)) {
            const int err = lastError();
            return err == EIO ? own(EOPNOTSUPP) : err;
        }
        return truncate(end);
    }

    // A lock conflicting with another handle's fails at once
    // (LOCKFILE_FAIL_IMMEDIATELY) with ERROR_LOCK_VIOLATION: EAGAIN.
    int lock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
        OVERLAPPED o = at(offset);
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (::LockFileEx(h_, flags, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &o)) return 0;
        return lastError();
    }

    int unlock(std::uint64_t offset, std::uint64_t length) override {
        OVERLAPPED o = at(offset);
        if (::UnlockFileEx(h_, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &o)) return 0;
        return lastError();
    }

    int id(FileId& out) override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(h_, &info)) return lastError();
        out = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
        return 0;
    }

    bool isDiskFile() { return ::GetFileType(h_) == FILE_TYPE_DISK; }
    bool isDirectory() {
        BY_HANDLE_FILE_INFORMATION info{};
        return ::GetFileInformationByHandle(h_, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

private:
    HANDLE h_;
    bool writable_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openHandle(const std::filesystem::path& path, DWORD access, DWORD disposition, DWORD flags = 0) {
    return ::CreateFileW(path.wstring().c_str(), access, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

bool isDirectory(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class WindowsEnv final : public Env {
public:
    int open(const std::filesystem::path& path, OpenMode mode, std::unique_ptr<File>& out) override {
        const DWORD access = mode == OpenMode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        const DWORD disposition = mode == OpenMode::Create         ? CREATE_ALWAYS
                                  : mode == OpenMode::OpenOrCreate ? OPEN_ALWAYS
                                                                   : OPEN_EXISTING;
        const HANDLE h = openHandle(path, access, disposition);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            // Windows refuses to open a folder as a file with "access denied".
            if (code == ERROR_ACCESS_DENIED && isDirectory(path)) return own(EISDIR);
            return fromWindows(code);
        }
        auto file = std::make_unique<WindowsFile>(h, mode != OpenMode::Read);
        if (file->isDirectory()) return own(EISDIR);
        if (!file->isDiskFile()) return own(ENODEV);  // a pipe or a device
        out = std::move(file);
        return 0;
    }

    bool exists(const std::filesystem::path& path) override {
        return ::GetFileAttributesW(path.wstring().c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // Windows removes a name only when the last handle of the file closes
    // (another program's, a reader's), and until then nobody can create a
    // file of that name. So the file is first renamed out of the way to a
    // name of its own (durably: the removal of a journal is a commit), and
    // then removed under that name; should the removal fail because someone
    // keeps the file open without sharing deletion, the name it had is free
    // all the same.
    int remove(const std::filesystem::path& path) override {
        const std::wstring from = path.wstring();
        const std::wstring aside = from + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(removals_.fetch_add(1)) + L".removed";
        if (::MoveFileExW(from.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            ::DeleteFileW(aside.c_str());
            return 0;
        }
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return fromWindows(code);
        // Renaming needs deletion shared by every other handle; without
        // that, a plain removal is the best there is.
        return ::DeleteFileW(from.c_str()) ? 0 : lastError();
    }

    // Where the file system has POSIX semantics, a file that is open (shared
    // for deletion, as ours are) is replaced as on POSIX, and the handles
    // on it go on reading and writing the file that lost its name.
    // Elsewhere MoveFileExW refuses while the old file is open.
    int rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) override {
        if (from.parent_path() == to.parent_path()) {
            if (const int rc = renameWithPosixSemantics(from, to.filename(), replace); rc != kNoPosixSemantics)
                return rc;
        }
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (::MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), flags)) return 0;
        const DWORD code = ::GetLastError();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return own(EEXIST);
        return fromWindows(code);
    }

    bool replacesOpenFiles(const std::filesystem::path& to) override {
        const HANDLE h = openHandle(to.parent_path().empty() ? std::filesystem::path(L".") : to.parent_path(), 0,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool posix = hasPosixSemantics(h);
        ::CloseHandle(h);
        return posix;
    }

    // MoveFileExW's MOVEFILE_WRITE_THROUGH makes a removal durable; NTFS
    // logs the creation of names itself.
    int syncDirectoryOf(const std::filesystem::path&) override { return 0; }

    int id(const std::filesystem::path& path, FileId& out) override {
        // Access 0 with FILE_FLAG_BACKUP_SEMANTICS: reads attributes only,
        // of files and folders alike, whatever the file's own sharing.
        const HANDLE h = openHandle(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        if (h == INVALID_HANDLE_VALUE) return lastError();
        WindowsFile f(h, false);
        return f.id(out);
    }

    void sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }

private:
    static constexpr int kNoPosixSemantics = -1;

    // FILE_SUPPORTS_POSIX_UNLINK_RENAME: the volume renames and removes
    // files that are open, leaving the open handles on the file itself.
    static bool hasPosixSemantics(HANDLE h) {
        constexpr DWORD kPosixUnlinkRename = 0x400;
        DWORD flags = 0;
        return ::GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
               (flags & kPosixUnlinkRename) != 0;
    }

    // Renames `from` to `name` in its own folder through a handle, with
    // POSIX semantics; kNoPosixSemantics where the volume or the system
    // (before Windows 10 1607) has none.
    int renameWithPosixSemantics(const std::filesystem::path& from, const std::filesystem::path& name, bool replace) {
        const HANDLE h = openHandle(from, DELETE | SYNCHRONIZE, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) return kNoPosixSemantics;  // MoveFileExW says why
        int rc = kNoPosixSemantics;
        if (hasPosixSemantics(h)) {
            // FILE_RENAME_INFO with the name after it; the information
            // class and flags of Windows 10 1607 (FileRenameInfoEx).
            constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
            constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;
            const std::wstring wide = name.wstring();
            const std::size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + (wide.size() + 1) * sizeof(wchar_t);
            std::vector<unsigned char> buffer(bytes);
            auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
            const DWORD flags = kPosixSemantics | (replace ? kReplaceIfExists : 0);
            std::memcpy(buffer.data(), &flags, sizeof flags);  // the union of ReplaceIfExists and Flags
            info->RootDirectory = nullptr;
            info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
            std::memcpy(info->FileName, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
            if (::SetFileInformationByHandle(h, kFileRenameInfoEx, info, static_cast<DWORD>(bytes))) {
                rc = 0;
            } else {
                const DWORD code = ::GetLastError();
                if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) rc = own(EEXIST);
                else if (code != ERROR_INVALID_PARAMETER && code != ERROR_NOT_SUPPORTED && code != ERROR_INVALID_FUNCTION)
                    rc = fromWindows(code);
            }
        }
        ::CloseHandle(h);
        return rc;
    }

    std::atomic<unsigned> removals_{0};
};

std::string utf8(const wchar_t* text, int length) {
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
    if (bytes > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

// Windows' text for `code`, in UTF-8, without the line break it ends with.
std::string windowsText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || !text) return {};
    std::string out = utf8(text, static_cast<int>(length));
    ::LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

}  // namespace

Env& Env::system() {
    static WindowsEnv env;
    return env;
}

std::string Env::describe(int error) {
    if (error != 0 && error == lastErrno) {
        if (std::string text = windowsText(lastCode); !text.empty()) return text;
    }
    return std::strerror(error);
}

}  // namespace tolvane::jet::file
#endif
