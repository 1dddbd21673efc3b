/*
 * Keeps each file's bytes, locks and id in a Node shared by the name map and by every MemoryFile
 * open on it, so removing or renaming a name leaves open files working on the same bytes. The
 * env's mutex guards the name map and the id counter; each Node's own mutex guards its bytes,
 * locks and open count. open and rename take a Node's mutex only while holding the env's, never
 * the reverse. A Node lives as long as a name or an open file still holds it.
 */
#include "jet/testing/MemoryEnv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tolvane::jet::file {

struct MemoryEnv::Node {
    struct Lock {
        // Compared by address only, to tell this file's locks from those of other open files.
        const File* holder;
        std::uint64_t at, length;
        LockKind kind;
    };
    std::mutex mutex;
    std::vector<std::uint8_t> bytes;
    std::vector<Lock> locks;
    std::uint64_t id = 0;
    // Counted so that rename can refuse to replace a file still open when OpenTargets::Refused.
    int openFiles = 0;
};

namespace {

// Ranges are half-open, so ranges that only touch, like [0, 10) and [10, 20), do not overlap.
bool overlap(std::uint64_t a, std::uint64_t aLength, std::uint64_t b, std::uint64_t bLength) {
    return a < b + bLength && b < a + aLength;
}

// Names are compared after lexical normalization, so a/./b and a/x/../b name the same file as a/b.
std::filesystem::path key(const std::filesystem::path& path) { return path.lexically_normal(); }

}  // namespace

class MemoryEnv::MemoryFile final : public File {
public:
    MemoryFile(std::shared_ptr<Node> node, bool writable, bool preallocates)
        : node_(std::move(node)), writable_(writable), preallocates_(preallocates) {
        std::lock_guard lock(node_->mutex);
        ++node_->openFiles;
    }
    // Closing releases this file's locks, as the system does.
    ~MemoryFile() override {
        std::lock_guard lock(node_->mutex);
        --node_->openFiles;
        std::erase_if(node_->locks, [&](const Node::Lock& l) { return l.holder == this; });
    }

    int read(std::uint64_t at, const MutableBuffer* parts, std::size_t count, std::size_t& got) override {
        std::lock_guard lock(node_->mutex);
        got = 0;
        const auto& bytes = node_->bytes;
        // Stops at the end of the file, so a read past it returns 0 with got short. A 100-byte
        // file read into two 64-byte parts at 50 fills 50 bytes of the first part and none of the
        // second.
        for (std::size_t i = 0; i < count && at + got < bytes.size(); ++i) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(parts[i].size, bytes.size() - at - got));
            std::memcpy(parts[i].data, bytes.data() + at + got, n);
            got += n;
        }
        return 0;
    }

    int write(std::uint64_t at, const ConstBuffer* parts, std::size_t count) override {
        if (!writable_) return EBADF;
        std::lock_guard lock(node_->mutex);
        std::uint64_t length = 0;
        for (std::size_t i = 0; i < count; ++i) length += parts[i].size;
        auto& bytes = node_->bytes;
        // Grows first; resize fills the gap with zeros, so 4 bytes written at 10 into a 6-byte
        // file leave bytes 6 to 9 zero.
        if (at + length > bytes.size()) bytes.resize(static_cast<std::size_t>(at + length));
        for (std::size_t i = 0; i < count; ++i) {
            if (parts[i].size) std::memcpy(bytes.data() + at, parts[i].data, parts[i].size);
            at += parts[i].size;
        }
        return 0;
    }

    int sync() override { return 0; }

    int size(std::uint64_t& bytes) override {
        std::lock_guard lock(node_->mutex);
        bytes = node_->bytes.size();
        return 0;
    }

    int truncate(std::uint64_t bytes) override {
        if (!writable_) return EBADF;
        std::lock_guard lock(node_->mutex);
        // Both shrinks and grows; growing fills with zeros.
        node_->bytes.resize(static_cast<std::size_t>(bytes));
        return 0;
    }

    int allocate(std::uint64_t at, std::uint64_t length) override {
        if (!writable_) return EBADF;
        if (!preallocates_) return EOPNOTSUPP;
        std::lock_guard lock(node_->mutex);
        // Only grows: a range inside the file leaves its size alone.
        if (at + length > node_->bytes.size()) node_->bytes.resize(static_cast<std::size_t>(at + length));
        return 0;
    }

    // A lock over a range this file already holds replaces it (fcntl's rule;
    // the engine never takes one range twice, which Windows would refuse).
    int lock(std::uint64_t at, std::uint64_t length, LockKind kind) override {
        // A range held by another file conflicts unless neither lock is Exclusive; the refusal
        // comes at once, without waiting.
        std::lock_guard lock(node_->mutex);
        for (const Node::Lock& l : node_->locks)
            if (l.holder != this && overlap(l.at, l.length, at, length) &&
                (l.kind == LockKind::Exclusive || kind == LockKind::Exclusive))
                return EAGAIN;
        // This file's own locks inside the range are dropped first, so locking the same range
        // again replaces its kind instead of stacking.
        release(at, length);
        node_->locks.push_back({this, at, length, kind});
        return 0;
    }

    // Releases only locks lying wholly inside the range; with none held it still returns 0.
    int unlock(std::uint64_t at, std::uint64_t length) override {
        std::lock_guard lock(node_->mutex);
        release(at, length);
        return 0;
    }

    int id(FileId& out) override {
        out = {0, node_->id};
        return 0;
    }

private:
    // This file's locks within [at, at + length) (locks are taken and
    // released as whole ranges).
    void release(std::uint64_t at, std::uint64_t length) {
        std::erase_if(node_->locks, [&](const Node::Lock& l) {
            return l.holder == this && l.at >= at && l.at + l.length <= at + length;
        });
    }

    std::shared_ptr<Node> node_;
    bool writable_;
    bool preallocates_;
};

MemoryEnv::MemoryEnv(Preallocation preallocation, OpenTargets openTargets)
    : preallocates_(preallocation == Preallocation::Supported), replacesOpenFiles_(openTargets == OpenTargets::Replaced) {}
MemoryEnv::~MemoryEnv() = default;

std::shared_ptr<MemoryEnv::Node> MemoryEnv::find(const std::filesystem::path& path) {
    const auto it = names_.find(key(path));
    return it == names_.end() ? nullptr : it->second;
}

// A path is a folder when some name lies below it: path / "" ends in a separator, and lower_bound
// finds the first name not before it, which starts with it only when the folder holds files. With
// a/b stored, a is a folder and a/b is not.
bool MemoryEnv::isFolder(const std::filesystem::path& path) {
    const auto folder = key(path / "");
    const auto it = names_.lower_bound(folder);
    return it != names_.end() && it->first.native().starts_with(folder.native());
}

// The env mutex is held only to find the node; the copy is made under the node's own mutex, and
// the shared pointer keeps the node alive if its name is removed meanwhile.
std::string MemoryEnv::contents(const std::filesystem::path& path) {
    std::shared_ptr<Node> node;
    {
        std::lock_guard lock(mutex_);
        node = find(path);
    }
    if (!node) return {};
    std::lock_guard lock(node->mutex);
    return std::string(node->bytes.begin(), node->bytes.end());
}

void MemoryEnv::store(const std::filesystem::path& path, const std::string& bytes) {
    std::unique_ptr<File> f;
    // Create empties any file already there; if open fails, nothing is stored.
    if (open(path, OpenMode::Create, f) == 0) f->write(0, bytes.data(), bytes.size());
}

int MemoryEnv::open(const std::filesystem::path& path, OpenMode mode, std::unique_ptr<File>& out) {
    std::lock_guard lock(mutex_);
    if (isFolder(path)) return EISDIR;
    std::shared_ptr<Node> node = find(path);
    // Other modes only find an existing name, and end in ENOENT below when there is none.
    if (mode == OpenMode::OpenOrCreate && !node) {
        node = std::make_shared<Node>();
        // Ids are never reused, so a name given to a new file gets a new id.
        node->id = nextId_++;
        names_[key(path)] = node;
    } else if (mode == OpenMode::Create) {
        if (node) {
            std::lock_guard nodeLock(node->mutex);
            // Create on an existing name empties that same node, so files already open see it
            // empty and its id stays.
            node->bytes.clear();
        } else {
            node = std::make_shared<Node>();
            node->id = nextId_++;
            names_[key(path)] = node;
        }
    }
    if (!node) return ENOENT;
    out = std::make_unique<MemoryFile>(std::move(node), mode != OpenMode::Read, preallocates_);
    return 0;
}

bool MemoryEnv::exists(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    return find(path) || isFolder(path);
}

int MemoryEnv::remove(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    // Drops only the name; files already open keep the node, their bytes and their locks.
    return names_.erase(key(path)) ? 0 : ENOENT;
}

int MemoryEnv::rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
    std::lock_guard lock(mutex_);
    const auto node = find(from);
    if (!node) return ENOENT;
    if (isFolder(to)) return EISDIR;
    const auto old = find(to);
    if (!replace && old) return EEXIST;
    // Renaming a file onto its own name passes even when Refused; otherwise an open target blocks
    // the rename with EACCES.
    if (old && old != node && !replacesOpenFiles_) {
        std::lock_guard nodeLock(old->mutex);
        if (old->openFiles > 0) return EACCES;
    }
    // Erased before inserted, so a rename onto the same key leaves the name in place.
    names_.erase(key(from));
    names_[key(to)] = node;
    return 0;
}

int MemoryEnv::id(const std::filesystem::path& path, FileId& out) {
    std::lock_guard lock(mutex_);
    const auto node = find(path);
    if (!node) return ENOENT;
    out = {0, node->id};
    return 0;
}

}  // namespace tolvane::jet::file
