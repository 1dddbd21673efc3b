#pragma once
// An Env whose files live in memory, for tests that open, write, sync and
// re-read files thousands of times (the fault loops): no system call, so
// the same on every system and under an emulator. It keeps the rules the
// engine relies on from the system's files:
//  - files hold bytes and a size; reads past the end come up short, writes
//    past it fill the gap with zeros, truncate and allocate set the size;
//  - byte-range locks belong to one open file: a lock conflicting with
//    another open file's (either of them Exclusive) fails with EAGAIN at
//    once; closing a file releases its locks;
//  - a file opened for reading refuses changes (EBADF);
//  - remove() frees the name at once while files already open stay usable
//    (unlinking on POSIX; on Windows our Env renames the file aside first);
//  - each file created has an id of its own, so a name given to another
//    file has another id.
// There are no folders: a path names a file or nothing, and one with files
// below it opens as a folder (EISDIR). Syncs do nothing: a crash is
// FaultEnv's to simulate. A MemoryEnv made with Preallocation::Refused
// answers allocate() with EOPNOTSUPP, as file systems without it do (and
// Wine); one made with OpenTargets::Refused refuses to rename over a file
// that is open (EACCES), as Windows does without POSIX semantics (and
// Wine). Thread-safe.
#include "jet/file/File.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tolvane::jet::file {

class MemoryEnv final : public Env {
public:
    enum class Preallocation { Supported, Refused };
    enum class OpenTargets { Replaced, Refused };
    explicit MemoryEnv(Preallocation preallocation = Preallocation::Supported,
                       OpenTargets openTargets = OpenTargets::Replaced);
    ~MemoryEnv() override;

    // The whole file at `path` ("" when there is none), and a file of
    // those bytes, replacing any there.
    std::string contents(const std::filesystem::path& path);
    void store(const std::filesystem::path& path, const std::string& bytes);

    int open(const std::filesystem::path& path, OpenMode mode, std::unique_ptr<File>& out) override;
    bool exists(const std::filesystem::path& path) override;
    int remove(const std::filesystem::path& path) override;
    int rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) override;
    bool replacesOpenFiles(const std::filesystem::path&) override { return replacesOpenFiles_; }
    int syncDirectoryOf(const std::filesystem::path&) override { return 0; }
    int id(const std::filesystem::path& path, FileId& out) override;
    void sleep(int) override {}

private:
    class MemoryFile;
    struct Node;
    std::shared_ptr<Node> find(const std::filesystem::path& path);  // under mutex_
    bool isFolder(const std::filesystem::path& path);               // under mutex_

    std::mutex mutex_;  // over the names; each file guards its own bytes and locks
    std::map<std::filesystem::path, std::shared_ptr<Node>> names_;  // open files share their node
    std::uint64_t nextId_ = 1;
    bool preallocates_;
    bool replacesOpenFiles_;
};

}  // namespace tolvane::jet::file
