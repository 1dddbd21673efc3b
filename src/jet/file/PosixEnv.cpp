// The operating system's files on Linux and other POSIX systems.
#ifndef _WIN32
#include "jet/file/File.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tolvane::jet::file {
namespace {

// At most this many buffers go into one preadv/pwritev (IOV_MAX is 1024 on
// Linux); longer lists take several calls.
constexpr std::size_t kMaxParts = 256;

// Moves past `done` bytes of `parts` (those already transferred), then
// fills `iov` with at most kMaxParts of what is left. Returns their number.
template <typename Buffer>
int nextParts(const Buffer* parts, std::size_t count, std::size_t done, iovec* iov) {
    // Whole parts already transferred are dropped first; `done` is then the offset into the first
    // unfinished part. With sizes 10 and 20 and done = 15, part 0 is skipped, done becomes 5, and
    // iov[0] covers bytes 5..19 of part 1.
    std::size_t i = 0;
    while (i < count && done >= parts[i].size) done -= parts[i++].size;
    int n = 0;
    // The cap keeps one call within kMaxParts; the caller's loop calls again with a larger `done`
    // for the rest.
    for (; i < count && n < static_cast<int>(kMaxParts); ++i) {
        // Only the first remaining part is entered part-way; `done` is zero for every part after
        // it.
        const std::size_t skip = std::exchange(done, 0);
        // After the loop above, equality can hold only for a zero-length part, so empty buffers
        // never reach the kernel.
        if (parts[i].size == skip) continue;
        // iovec has a non-const base; for pwritev the kernel only reads through it.
        iov[n].iov_base = const_cast<char*>(static_cast<const char*>(parts[i].data)) + skip;
        iov[n].iov_len = parts[i].size - skip;
        ++n;
    }
    return n;
}

template <typename Buffer>
std::size_t total(const Buffer* parts, std::size_t count) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += parts[i].size;
    return sum;
}

class PosixFile final : public File {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }

    // preadv may move fewer bytes than asked, so the loop resumes at `at + got` with the parts
    // rebuilt past what arrived. Reaching the end of the file returns 0 with got < want, so
    // callers must compare `got` themselves.
    int read(std::uint64_t at, const MutableBuffer* parts, std::size_t count, std::size_t& got) override {
        got = 0;
        const std::size_t want = total(parts, count);
        iovec iov[kMaxParts];
        while (got < want) {
            const int n = nextParts(parts, count, got, iov);
            const ssize_t r = ::preadv(fd_, iov, n, static_cast<off_t>(at + got));
            if (r < 0) {
                // A signal that interrupts the call is retried, not reported.
                if (errno == EINTR) continue;
                return errno;
            }
            if (r == 0) break;  // the end of the file
            got += static_cast<std::size_t>(r);
        }
        return 0;
    }

    // Short writes are resumed the same way: either every byte is written or an error returns.
    int write(std::uint64_t at, const ConstBuffer* parts, std::size_t count) override {
        const std::size_t want = total(parts, count);
        std::size_t done = 0;
        iovec iov[kMaxParts];
        while (done < want) {
            const int n = nextParts(parts, count, done, iov);
            const ssize_t w = ::pwritev(fd_, iov, n, static_cast<off_t>(at + done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            // A write that moves nothing would loop forever, so it is reported as a full device.
            if (w == 0) return ENOSPC;
            done += static_cast<std::size_t>(w);
        }
        return 0;
    }

    int sync() override {
#if defined(__APPLE__)
        return ::fsync(fd_) == 0 ? 0 : errno;
#else
        // fdatasync flushes the data and the metadata needed to read it back, such as the size,
        // but not timestamps.
        return ::fdatasync(fd_) == 0 ? 0 : errno;
#endif
    }

    int size(std::uint64_t& bytes) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return errno;
        bytes = static_cast<std::uint64_t>(st.st_size);
        return 0;
    }

    int truncate(std::uint64_t bytes) override { return ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0 ? 0 : errno; }

    // With mode 0, fallocate reserves blocks and grows the file when the range passes its end;
    // systems without it report EOPNOTSUPP.
    int allocate(std::uint64_t at, std::uint64_t length) override {
#if defined(__linux__)
        if (::fallocate(fd_, 0, static_cast<off_t>(at), static_cast<off_t>(length)) == 0) return 0;
        return errno;
#else
        (void)at;
        (void)length;
        return EOPNOTSUPP;
#endif
    }

    int lock(std::uint64_t at, std::uint64_t length, LockKind kind) override {
        // The set-lock commands used below never wait: a conflicting lock fails at once.
        return setLock(kind == LockKind::Shared ? F_RDLCK : F_WRLCK, at, length);
    }
    int unlock(std::uint64_t at, std::uint64_t length) override { return setLock(F_UNLCK, at, length); }

    int id(FileId& out) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return errno;
        out = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        return 0;
    }

private:
    // A length of 0 in struct flock covers everything from `at` to the end of the file, however
    // far it grows.
    int setLock(short type, std::uint64_t at, std::uint64_t length) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(at);
        fl.l_len = static_cast<off_t>(length);
#if defined(F_OFD_SETLK)
        // Locks of the open file description: two opens in one process
        // exclude each other, and closing another descriptor of the same
        // file does not drop them (both unlike F_SETLK).
        const int cmd = F_OFD_SETLK;
#else
        const int cmd = F_SETLK;
#endif
        for (;;) {
            if (::fcntl(fd_, cmd, &fl) == 0) return 0;
            if (errno == EINTR) continue;
            // POSIX allows either EACCES or EAGAIN for a lock held elsewhere; folding them gives
            // callers one code to test, as recoverHotJournal does.
            return errno == EACCES ? EAGAIN : errno;
        }
    }

    const int fd_;
};

class PosixEnv final : public Env {
public:
    // Create truncates an existing file; OpenOrCreate keeps its contents. 0666 is narrowed by the
    // process umask.
    int open(const std::filesystem::path& path, OpenMode mode, std::unique_ptr<File>& out) override {
        // O_NONBLOCK: a FIFO opens at once (and is then refused); regular
        // files ignore it.
        int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        switch (mode) {
            case OpenMode::Read: flags |= O_RDONLY; break;
            case OpenMode::ReadWrite: flags |= O_RDWR; break;
            case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
            case OpenMode::OpenOrCreate: flags |= O_RDWR | O_CREAT; break;
        }
        const int fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0) return errno;
        struct stat st {};
        int err = 0;
        // The type is checked on the open descriptor, so it is the type of the file actually
        // opened; the descriptor is closed before any refusal.
        if (::fstat(fd, &st) != 0)
            err = errno;
        else if (S_ISDIR(st.st_mode))
            err = EISDIR;
        else if (!S_ISREG(st.st_mode))
            err = ENODEV;
        if (err != 0) {
            ::close(fd);
            return err;
        }
        out = std::make_unique<PosixFile>(fd);
        return 0;
    }

    // stat follows symbolic links: a dangling link, or a path the process may not search, reads as
    // absent.
    bool exists(const std::filesystem::path& path) override {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    int remove(const std::filesystem::path& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

    int rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) override {
        // rename() replaces an existing target in one step.
        if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        // EINVAL or ENOSYS means the kernel or file system lacks RENAME_NOREPLACE; any other
        // error, such as EEXIST for a taken name, is returned.
        if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
        // A second name, then the first one goes: link() never replaces.
        if (::link(from.c_str(), to.c_str()) != 0) return errno;
        // If unlink fails, the file keeps both names and the error is returned.
        return ::unlink(from.c_str()) == 0 ? 0 : errno;
    }

    int syncDirectoryOf(const std::filesystem::path& path) override {
        // A bare name such as "db" has an empty parent, so its folder is synced through ".".
        std::filesystem::path dir = path.parent_path();
        if (dir.empty()) dir = ".";
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        // Syncing the folder makes the creation, removal or renaming of its entries durable.
        const int rc = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        // Some file systems cannot sync a folder; they keep names durable by
        // other means.
        return rc == EINVAL ? 0 : rc;
    }

    // The same identity as PosixFile::id, taken through the path and following symbolic links.
    int id(const std::filesystem::path& path, FileId& out) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return errno;
        out = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        return 0;
    }

    void sleep(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

}  // namespace

// One instance per process, built on the first call; a function-local static is initialised once
// even with several threads.
Env& Env::system() {
    static PosixEnv env;
    return env;
}

std::string Env::describe(int error) { return std::strerror(error); }

}  // namespace tolvane::jet::file
#endif
