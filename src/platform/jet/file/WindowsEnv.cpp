// The operating system's files on Windows. Files are opened with sharing
// for reading, writing and deletion, so other programs keep their access
// while we have a file open; locks are LockFileEx ranges, which Windows
// enforces, so they are placed beyond any data (see FileLock.h).
//
// Not built or tested on the project's Linux machines.
#ifdef _WIN32
#include "platform/jet/file/File.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tolvane::jet::file {
namespace {

// Maps a Windows error code to the errno value that File and Env methods return. Sharing and lock
// violations become EAGAIN, full disks become ENOSPC, and any code not listed becomes EIO.
int errnoOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_IO_PENDING: return EAGAIN;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED: return EOPNOTSUPP;
        default: return EIO;
    }
}

int lastError() { return errnoOf(::GetLastError()); }

// Builds an OVERLAPPED that carries only a 64-bit position, split into its low and high 32-bit
// halves, so each ReadFile, WriteFile or lock call names its own offset.
OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

class WindowsFile final : public File {
public:
    explicit WindowsFile(HANDLE h) : h_(h) {}
    ~WindowsFile() override { ::CloseHandle(h_); }

    // Fills the parts in turn from consecutive file offsets, as if they were one run; got counts
    // bytes across all parts. At end of file (ERROR_HANDLE_EOF or a zero-byte read) it still
    // returns 0, leaving got below the total, so a short read shows only in got.
    int read(std::uint64_t offset, const MutableBuffer* parts, std::size_t count, std::size_t& got) override {
        got = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t done = 0;
            while (done < parts[i].size) {
                OVERLAPPED o = at(offset + got);
                DWORD n = 0;
                // Each request is capped at 1 GiB so the count fits the DWORD that ReadFile takes;
                // the inner loop issues more calls for larger parts.
                const DWORD want = static_cast<DWORD>(std::min<std::size_t>(parts[i].size - done, 1u << 30));
                if (!::ReadFile(h_, static_cast<char*>(parts[i].data) + done, want, &n, &o)) {
                    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
                    return lastError();
                }
                if (n == 0) return 0;
                done += n;
                got += n;
            }
        }
        return 0;
    }

    // Writes every byte of every part at consecutive offsets, continuing after partial writes
    // until each part is done.
    int write(std::uint64_t offset, const ConstBuffer* parts, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t done = 0;
            while (done < parts[i].size) {
                OVERLAPPED o = at(offset);
                DWORD n = 0;
                const DWORD want = static_cast<DWORD>(std::min<std::size_t>(parts[i].size - done, 1u << 30));
                if (!::WriteFile(h_, static_cast<const char*>(parts[i].data) + done, want, &n, &o)) return lastError();
                // A write that succeeds but moves no bytes would loop forever, so it is reported
                // as a full disk.
                if (n == 0) return ENOSPC;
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

    // Sets the end of file to exactly `bytes`, which shrinks or grows the file.
    int truncate(std::uint64_t bytes) override {
        FILE_END_OF_FILE_INFO info{};
        info.EndOfFile.QuadPart = static_cast<LONGLONG>(bytes);
        return ::SetFileInformationByHandle(h_, FileEndOfFileInfo, &info, sizeof info) ? 0 : lastError();
    }

    // Reserves disk space up to offset + length, then moves the end of file only when that range
    // reaches past the current size, so a range inside the file leaves its length unchanged.
    int allocate(std::uint64_t offset, std::uint64_t length) override {
        std::uint64_t now = 0;
        if (const int err = size(now)) return err;
        FILE_ALLOCATION_INFO info{};
        info.AllocationSize.QuadPart = static_cast<LONGLONG>(offset + length);
        if (!::SetFileInformationByHandle(h_, FileAllocationInfo, &info, sizeof info)) return lastError();
        return offset + length > now ? truncate(offset + length) : 0;
    }

    int lock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
        OVERLAPPED o = at(offset);
        // FAIL_IMMEDIATELY makes a conflicting lock fail at once with a lock violation, which
        // errnoOf turns into EAGAIN, instead of waiting. The lock is shared unless Exclusive is
        // asked.
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        return ::LockFileEx(h_, flags, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &o) ? 0
                                                                                                             : lastError();
    }

    // UnlockFileEx releases only a region that matches a locked one exactly, so callers must pass
    // the same offset and length they locked.
    int unlock(std::uint64_t offset, std::uint64_t length) override {
        OVERLAPPED o = at(offset);
        return ::UnlockFileEx(h_, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &o) ? 0 : lastError();
    }

    int id(FileId& out) override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(h_, &info)) return lastError();
        // The volume serial number plus the 64-bit file index identify the file itself, so two
        // paths to the same file give equal ids.
        out = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
        return 0;
    }

private:
    HANDLE h_;
};

HANDLE openHandle(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WindowsEnv final : public Env {
public:
    // Read opens read-only and the other modes open read-write. Create makes a new file or empties
    // an existing one, while the other modes fail when the file is absent.
    int open(const std::filesystem::path& path, OpenMode mode, std::unique_ptr<File>& out) override {
        const DWORD access = mode == OpenMode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        const DWORD disposition = mode == OpenMode::Create ? CREATE_ALWAYS : OPEN_EXISTING;
        const HANDLE h = openHandle(path, access, disposition);
        if (h == INVALID_HANDLE_VALUE) return lastError();
        out = std::make_unique<WindowsFile>(h);
        return 0;
    }

    bool exists(const std::filesystem::path& path) override {
        return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    int remove(const std::filesystem::path& path) override { return ::DeleteFileW(path.c_str()) ? 0 : lastError(); }

    // Does nothing and reports success.
    int syncDirectoryOf(const std::filesystem::path&) override { return 0; }

    int id(const std::filesystem::path& path, FileId& out) override {
        // Access 0 is enough to query the file's information. f takes the handle and closes it
        // when it leaves scope, whether or not id succeeds.
        const HANDLE h = openHandle(path, 0, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) return lastError();
        WindowsFile f(h);
        return f.id(out);
    }

    void sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }
};

}  // namespace

// One instance serves the whole process; it is built on the first call, and the function-local
// static makes that initialization thread-safe.
Env& Env::system() {
    static WindowsEnv env;
    return env;
}

// Error values here are errno codes, as errnoOf produces, so strerror describes them.
std::string Env::describe(int error) { return std::strerror(error); }

}  // namespace tolvane::jet::file
#endif
