#pragma once
// The engine's only way to the operating system's files: an Env opens files
// and changes directories, a File reads and writes runs of bytes at given
// offsets, syncs, resizes and takes byte-range locks. The system's own
// implementation is Env::system(); tests put a FaultEnv (jet/testing/FaultEnv.h)
// in its place to make a chosen write or sync fail, or to "crash" at it.
//
// Every call returns 0 or an error number: errno on POSIX (Windows maps its
// codes onto the same numbers), so callers and tests handle one set of
// codes. Env::describe() gives the text for the user. Nothing here throws
// except std::bad_alloc.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace tolvane::jet::file {

struct ConstBuffer {
    const void* data;
    std::size_t size;
};
struct MutableBuffer {
    void* data;
    std::size_t size;
};

enum class LockKind { Shared, Exclusive };

// Identifies a file independently of its name (device and inode; volume and
// file index on Windows): a path whose identity changed names another file.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

class File {
public:
    virtual ~File() = default;

    // Reads into the buffers in order, starting at `at`, until they are full
    // or the file ends; `got` is the number of bytes read.
    virtual int read(std::uint64_t at, const MutableBuffer* parts, std::size_t count, std::size_t& got) = 0;
    // Writes all of the buffers, in order, starting at `at` (resuming after
    // short writes); fails rather than writing less.
    virtual int write(std::uint64_t at, const ConstBuffer* parts, std::size_t count) = 0;
    // Makes the file's data (and its size) durable.
    virtual int sync() = 0;
    virtual int size(std::uint64_t& bytes) = 0;
    virtual int truncate(std::uint64_t bytes) = 0;
    // Reserves disk space for [at, at + length) and grows the file to cover
    // it; EOPNOTSUPP where the file system cannot.
    virtual int allocate(std::uint64_t at, std::uint64_t length) = 0;
    // Byte-range locks, advisory on POSIX, held by this open file (not by
    // the process, so two opens in one process exclude each other). Never
    // waits: EAGAIN when another holder's lock conflicts.
    virtual int lock(std::uint64_t at, std::uint64_t length, LockKind kind) = 0;
    virtual int unlock(std::uint64_t at, std::uint64_t length) = 0;
    virtual int id(FileId& out) = 0;

    int read(std::uint64_t at, void* into, std::size_t length, std::size_t& got) {
        const MutableBuffer part{into, length};
        return read(at, &part, 1, got);
    }
    int write(std::uint64_t at, const void* from, std::size_t length) {
        const ConstBuffer part{from, length};
        return write(at, &part, 1);
    }
};

enum class OpenMode {
    Read,       // existing file, reading only
    ReadWrite,  // existing file
    Create,     // a new empty file for reading and writing (an existing one is emptied)
    OpenOrCreate,  // for reading and writing: an existing file as it is, or a new empty one
};

class Env {
public:
    virtual ~Env() = default;
    // The operating system's files.
    static Env& system();

    // Opens regular files only: a folder gives EISDIR, a FIFO, device or
    // socket ENODEV, at once (never waiting for a FIFO's other end).
    virtual int open(const std::filesystem::path& path, OpenMode mode, std::unique_ptr<File>& out) = 0;
    virtual bool exists(const std::filesystem::path& path) = 0;
    virtual int remove(const std::filesystem::path& path) = 0;
    // Gives the file at `from` the name `to` in one step: replacing a file
    // there when `replace` is true, otherwise failing with EEXIST. Both
    // names lie in one folder; syncDirectoryOf() makes it durable.
    virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) = 0;
    // Whether rename() replaces a file at `to` that is still open (by us or
    // by another program that shares it for deletion), as POSIX systems do.
    // Windows does so only where the file system renames with POSIX
    // semantics (NTFS on Windows 10 and later); elsewhere (FAT, network
    // shares, Wine) such a rename fails with EACCES until the last handle
    // of the old file is closed.
    virtual bool replacesOpenFiles(const std::filesystem::path& to) {
        (void)to;
        return true;
    }
    // Makes the creation and removal of names in the folder holding `path`
    // durable (nothing to do on Windows).
    virtual int syncDirectoryOf(const std::filesystem::path& path) = 0;
    virtual int id(const std::filesystem::path& path, FileId& out) = 0;
    // Waits for about `milliseconds` (lock retries; tests make it instant).
    virtual void sleep(int milliseconds) = 0;

    // The system's text for an error number.
    static std::string describe(int error);
};

}  // namespace tolvane::jet::file
