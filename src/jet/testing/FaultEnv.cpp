/*
 * Wraps another Env so a test can fail or drop chosen changes and later roll the files back to
 * what a disk would keep. Writes, truncates and allocates through a FaultFile, and remove and
 * rename, first ask beforeWrite, which counts them against the armed Fault under one mutex; syncs
 * ask beforeSync the same way. Before a change goes through, remember saves the bytes and size it
 * will overwrite into the Node of that file. A successful sync clears a Node's saved changes, and
 * syncDirectoryOf makes the names in its folder durable. restoreAfterCrash replays the saved state
 * backwards for a power cut, or only forgets it when the process alone died.
 */
#include "jet/testing/FaultEnv.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace tolvane::jet::file {

// Wraps one opened file of the base Env. node_ is the Node of the file as created and keeps
// pointing at it across renames, so saved undo data follows the file and not its name.
class FaultEnv::FaultFile final : public File {
public:
    FaultFile(FaultEnv& env, std::unique_ptr<File> base, Node* node) : env_(env), base_(std::move(base)), node_(node) {}

    // Reads change nothing, so they are neither counted nor locked.
    int read(std::uint64_t at, const MutableBuffer* parts, std::size_t count, std::size_t& got) override {
        return base_->read(at, parts, count, got);
    }

    int write(std::uint64_t at, const ConstBuffer* parts, std::size_t count) override {
        std::lock_guard lock(env_.mutex_);
        // A dropped change still reports success, so the caller carries on as if nothing happened;
        // a failed one returns the chosen error without touching the file.
        if (const int rc = env_.beforeWrite()) return rc == kDrop ? 0 : rc;
        std::uint64_t length = 0;
        // The total over all parts, so remember saves exactly the range the write covers: parts of
        // 4096 and 512 bytes at 8192 save [8192, 12800).
        for (std::size_t i = 0; i < count; ++i) length += parts[i].size;
        // This must come before the write, which would destroy the old bytes that undo puts back.
        env_.remember(*node_, *base_, at, length);
        return base_->write(at, parts, count);
    }

    int sync() override {
        std::lock_guard lock(env_.mutex_);
        if (const int rc = env_.beforeSync()) return rc == kDrop ? 0 : rc;
        const int rc = base_->sync();
        // Only a sync that succeeded makes the changes durable; after a failed sync they stay
        // saved, so a later power cut still undoes them.
        if (rc == 0) node_->unsynced.clear();
        return rc;
    }

    int size(std::uint64_t& bytes) override { return base_->size(bytes); }

    int truncate(std::uint64_t bytes) override {
        std::lock_guard lock(env_.mutex_);
        if (const int rc = env_.beforeWrite()) return rc == kDrop ? 0 : rc;
        std::uint64_t now = 0;
        // The current size decides what is saved: shrinking from 100 to 40 saves bytes [40, 100)
        // with old size 100; growing from 40 to 100 saves no bytes and old size 40, which undo
        // truncates back to.
        if (const int rc = base_->size(now)) return rc;
        env_.remember(*node_, *base_, std::min(now, bytes), now > bytes ? now - bytes : 0);
        return base_->truncate(bytes);
    }

    int allocate(std::uint64_t at, std::uint64_t length) override {
        std::lock_guard lock(env_.mutex_);
        if (const int rc = env_.beforeWrite()) return rc == kDrop ? 0 : rc;
        // A length of 0 still records the old size, so undo truncates away whatever allocate
        // added.
        env_.remember(*node_, *base_, at, 0);  // only the size changes
        return base_->allocate(at, length);
    }

    // Locks and ids go straight to the base file: they change no bytes and are not counted.
    int lock(std::uint64_t at, std::uint64_t length, LockKind kind) override { return base_->lock(at, length, kind); }
    int unlock(std::uint64_t at, std::uint64_t length) override { return base_->unlock(at, length); }
    int id(FileId& out) override { return base_->id(out); }

private:
    FaultEnv& env_;
    std::unique_ptr<File> base_;
    Node* node_;
};

FaultEnv::FaultEnv(Env& base) : base_(base) {}
FaultEnv::~FaultEnv() = default;

// Resets the counters and flags but keeps the saved undo data, so arming again does not lose what
// restoreAfterCrash needs.
void FaultEnv::arm(Fault fault) {
    std::lock_guard lock(mutex_);
    fault_ = fault;
    writes_ = syncs_ = 0;
    fired_ = crashed_ = false;
}

// Each getter takes the mutex, as changes may come from another thread.
int FaultEnv::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}
int FaultEnv::syncs() const {
    std::lock_guard lock(mutex_);
    return syncs_;
}
bool FaultEnv::fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
}
bool FaultEnv::crashed() const {
    std::lock_guard lock(mutex_);
    return crashed_;
}

// Called with mutex_ held. After a crash nothing is counted any more, so writes() stays at the
// write the crash happened at. With k = 3, FailWrite fails the third change and lets the fourth go
// ahead; CrashAtWrite drops the third and all later ones.
int FaultEnv::beforeWrite() {
    if (crashed_) return kDrop;
    ++writes_;
    // A k of 0 never matches, as the count is at least 1 here; that is how Kind::None only counts.
    if (writes_ != fault_.k) return 0;
    if (fault_.kind == Kind::FailWrite) {
        fired_ = true;
        return fault_.error;
    }
    if (fault_.kind == Kind::CrashAtWrite) {
        fired_ = crashed_ = true;
        return kDrop;
    }
    return 0;
}

// Syncs after a crash are dropped too, so nothing becomes durable later; CrashAtWrite counts
// writes only, so a sync never triggers it.
int FaultEnv::beforeSync() {
    if (crashed_) return kDrop;
    ++syncs_;
    if (fault_.kind == Kind::FailSync && syncs_ == fault_.k) {
        fired_ = true;
        return fault_.error;
    }
    return 0;
}

// Only a live name matches: a removed Node keeps its path for restoring while a new file may take
// that path.
FaultEnv::Node* FaultEnv::nodeFor(const std::filesystem::path& path) {
    for (auto& n : nodes_)
        if (n->path == path && !n->removed) return n.get();
    return nullptr;
}

// Records the size even when the range lies past the end. The read may return fewer bytes than
// asked, so bytes is cut to what was there: with size 100, at 90 and length 20, 10 bytes and old
// size 100 are saved.
void FaultEnv::remember(Node& node, File& base, std::uint64_t at, std::uint64_t length) {
    std::uint64_t size = 0;
    base.size(size);
    Node::Undo undo{at, {}, size};
    if (at < size) {
        undo.bytes.resize(static_cast<std::size_t>(std::min(length, size - at)));
        std::size_t got = 0;
        base.read(at, undo.bytes.data(), undo.bytes.size(), got);
        undo.bytes.resize(got);
    }
    node.unsynced.push_back(std::move(undo));
}

// Opening changes nothing, so it is not counted; after a crash only creating is refused, and
// existing files still open.
int FaultEnv::open(const std::filesystem::path& path, OpenMode mode, std::unique_ptr<File>& out) {
    std::lock_guard lock(mutex_);
    const bool existed = base_.exists(path);
    const bool creates = mode == OpenMode::Create || (mode == OpenMode::OpenOrCreate && !existed);
    if (creates && crashed_) return EIO;  // a dead process creates nothing
    Node* node = nodeFor(path);
    if (!node) {
        nodes_.push_back(std::make_unique<Node>());
        node = nodes_.back().get();
        node->path = path;
        // A name new since its folder's last sync: a power cut removes this file rather than
        // undoing its writes.
        node->createdUnsynced = creates && !existed;
    }
    if (mode == OpenMode::Create && existed) {
        // Emptied: remember the old bytes as one change.
        std::unique_ptr<File> old;
        // Create empties the file, so all it held is saved as one change at 0; remember cuts the
        // huge length to the file's size.
        if (base_.open(path, OpenMode::ReadWrite, old) == 0) remember(*node, *old, 0, ~std::uint64_t{0} >> 1);
    }
    std::unique_ptr<File> file;
    if (const int rc = base_.open(path, mode, file)) return rc;
    out = std::make_unique<FaultFile>(*this, std::move(file), node);
    return 0;
}

// Counted as a change. The bytes are read before the name goes, since the base Env loses them at
// removal and a power cut must bring them back.
int FaultEnv::remove(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    if (const int rc = beforeWrite()) return rc == kDrop ? 0 : rc;
    Node* node = nodeFor(path);
    if (!node) {
        nodes_.push_back(std::make_unique<Node>());
        node = nodes_.back().get();
        node->path = path;
    }
    // Its bytes are kept until its folder is synced, so that a power cut
    // can bring it back.
    std::unique_ptr<File> f;
    std::uint64_t size = 0;
    if (const int rc = base_.open(path, OpenMode::Read, f)) return rc;
    if (const int rc = f->size(size)) return rc;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t got = 0;
    if (const int rc = f->read(0, bytes.data(), bytes.size(), got)) return rc;
    bytes.resize(got);
    // The name is removed only after the bytes are saved; if any step fails, the Node is not
    // marked removed.
    if (const int rc = base_.remove(path)) return rc;
    node->removed = true;
    node->removedBytes = std::move(bytes);
    return 0;
}

int FaultEnv::rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
    std::lock_guard lock(mutex_);
    if (const int rc = beforeWrite()) return rc == kDrop ? 0 : rc;
    // A file replaced is kept as a removed one (a power cut brings it back).
    std::vector<std::uint8_t> replaced;
    const bool replacing = replace && base_.exists(to);
    if (replacing) {  // closed again before the rename, which an open file can stand in the way of
        std::unique_ptr<File> f;
        std::uint64_t size = 0;
        std::size_t got = 0;
        if (const int rc = base_.open(to, OpenMode::Read, f)) return rc;
        if (const int rc = f->size(size)) return rc;
        replaced.resize(static_cast<std::size_t>(size));
        if (const int rc = f->read(0, replaced.data(), replaced.size(), got)) return rc;
        replaced.resize(got);
    }
    if (const int rc = base_.rename(from, to, replace)) return rc;
    if (replacing) {
        Node* old = nodeFor(to);
        if (!old) {
            nodes_.push_back(std::make_unique<Node>());
            old = nodes_.back().get();
            old->path = to;
        }
        // The replaced file's Node becomes a removed one holding its old bytes, so a power cut
        // recreates it under this name.
        old->removed = true;
        old->removedBytes = std::move(replaced);
    }
    Node* node = nodeFor(from);
    if (!node) {
        nodes_.push_back(std::make_unique<Node>());
        node = nodes_.back().get();
    }
    // Only the first rename since the folder's sync records the durable name, so a→b→c goes
    // straight back to a. A file created since that sync has no durable name; a power cut removes
    // it instead.
    if (node->renamedFrom.empty() && !node->createdUnsynced) node->renamedFrom = from;
    node->path = to;
    return 0;
}

// New files, renames and removals in the folder of path can no longer be undone; removed Nodes
// there are dropped and their saved bytes freed.
int FaultEnv::syncDirectoryOf(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    if (const int rc = beforeSync()) return rc == kDrop ? 0 : rc;
    if (const int rc = base_.syncDirectoryOf(path)) return rc;
    const auto dir = path.parent_path();
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        Node& n = **it;
        if (n.path.parent_path() != dir) {
            ++it;
            continue;
        }
        n.createdUnsynced = false;
        n.renamedFrom.clear();
        if (n.removed) {
            it = nodes_.erase(it);
        } else {
            ++it;
        }
    }
    return 0;
}

// Replays saved changes newest first, each putting back the overwritten bytes and then the size
// before it. A 10-byte file, written 10 bytes at 10 and then at 0, saves {10, none, 10} and {0,
// old 5 bytes, 20}; replaying puts back 5 bytes, truncates to 20, then to 10.
void FaultEnv::undo(Env& base, Node& node) {
    std::unique_ptr<File> f;
    if (node.removed) {  // back under its name, as it was when removed
        // A removed file is made again with the bytes it held at removal, and the changes saved
        // before its removal are rolled back on top.
        if (base.open(node.path, OpenMode::Create, f) != 0) return;
        f->write(0, node.removedBytes.data(), node.removedBytes.size());
    } else if (node.unsynced.empty() || base.open(node.path, OpenMode::ReadWrite, f) != 0) {
        return;
    }
    for (auto it = node.unsynced.rbegin(); it != node.unsynced.rend(); ++it) {
        if (!it->bytes.empty()) f->write(it->at, it->bytes.data(), it->bytes.size());
        f->truncate(it->oldSize);
    }
    // Synced so that the restored state itself is kept by the base Env.
    f->sync();
    node.unsynced.clear();
}

void FaultEnv::restoreAfterCrash(CrashLoses loses) {
    std::lock_guard lock(mutex_);
    // With ProcessKilled the base files already hold every write made before the crash, so only
    // the bookkeeping below is reset.
    if (loses == CrashLoses::Unsynced) {
        // Names given since the folder's last sync go back first.
        for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
            Node& n = **it;
            if (n.removed || n.renamedFrom.empty()) continue;
            base_.rename(n.path, n.renamedFrom, true);
            n.path = n.renamedFrom;
        }
        // Files of the names first: a newer file goes before an older file
        // of the same name comes back.
        for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
            Node& n = **it;
            if (n.removed) continue;
            // A file whose name was never durable vanishes; the others get their unsynced writes
            // undone.
            if (n.createdUnsynced) base_.remove(n.path);
            else undo(base_, n);
        }
        // Removed files come back last, once the files that took their names are gone or moved
        // back; those also created since the last folder sync stay gone.
        for (auto& n : nodes_)
            if (n->removed && !n->createdUnsynced) undo(base_, *n);
    }
    // The restored files become the new durable start, and the fault state is as after
    // construction.
    nodes_.clear();
    fault_ = {};
    writes_ = syncs_ = 0;
    fired_ = crashed_ = false;
}

}  // namespace tolvane::jet::file
