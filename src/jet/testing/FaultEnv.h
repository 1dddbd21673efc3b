#pragma once
// An Env for tests that fails or "crashes" at a chosen write or sync.
//
// It works on the files of another Env (Env::system(), or a MemoryEnv where
// a test runs an operation thousands of times) and
// counts, from arm() on, the changes made through it (write, truncate,
// allocate, remove, rename: "writes") and the syncs (sync, syncDirectoryOf) over all
// the files it opened. A fault then:
//  - FailWrite / FailSync: the k-th write or sync fails with the chosen
//    error and changes nothing; the calls after it work again (a transient
//    error the caller must still handle).
//  - CrashAtWrite: the k-th write and every change after it are dropped
//    (they return 0 and do nothing, as if the process had died there and
//    its later calls were never made). restoreAfterCrash() then turns the
//    files into what a disk would hold after the crash:
//      ProcessKilled: every write before the crash (the system's cache
//        survives a killed process);
//      PowerLost: only what was synced: writes to a file since its last
//        sync are undone, files created and names removed since the last
//        sync of their folder are undone too (removed files come back).
// It keeps, per file, the bytes each unsynced change overwrote, and the
// bytes of each file removed since its folder's last sync, so that memory
// grows with the unsynced changes of one test.
//
// Thread-safe: the page writer's thread writes through it too (the order of
// its writes and the owner's is then not fixed, which a loop over every k
// still covers).
#include "jet/file/File.h"

#include <map>
#include <mutex>
#include <vector>

namespace tolvane::jet::file {

class FaultEnv final : public Env {
public:
    enum class Kind { None, FailWrite, FailSync, CrashAtWrite };
    struct Fault {
        Kind kind = Kind::None;
        int k = 0;          // 1 for the first write (or sync) after arm()
        int error = EIO;    // for FailWrite / FailSync
    };
    enum class CrashLoses { Nothing = 0, Unsynced = 1 };
    static constexpr CrashLoses ProcessKilled = CrashLoses::Nothing;
    static constexpr CrashLoses PowerLost = CrashLoses::Unsynced;

    explicit FaultEnv(Env& base = Env::system());
    ~FaultEnv() override;

    // Counts from zero again and plans the fault (Kind::None: count only).
    void arm(Fault fault);
    int writes() const;
    int syncs() const;
    bool fired() const;    // the planned fault happened
    bool crashed() const;  // a CrashAtWrite fired
    // Ends a crash: the files become what the disk holds (see above); the
    // Env then works normally again, with no fault armed. Files opened
    // before must not be used any more.
    void restoreAfterCrash(CrashLoses loses);

    int open(const std::filesystem::path& path, OpenMode mode, std::unique_ptr<File>& out) override;
    bool exists(const std::filesystem::path& path) override { return base_.exists(path); }
    int remove(const std::filesystem::path& path) override;
    int rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) override;
    bool replacesOpenFiles(const std::filesystem::path& to) override { return base_.replacesOpenFiles(to); }
    int syncDirectoryOf(const std::filesystem::path& path) override;
    int id(const std::filesystem::path& path, FileId& out) override { return base_.id(path, out); }
    void sleep(int milliseconds) override { base_.sleep(milliseconds); }

private:
    class FaultFile;
    friend class FaultFile;
    // One file as created: its name may go (remove) and another take it.
    struct Node {
        std::filesystem::path path;
        struct Undo {
            std::uint64_t at;
            std::vector<std::uint8_t> bytes;  // what the change overwrote at `at`
            std::uint64_t oldSize;
        };
        std::vector<Undo> unsynced;  // oldest first
        bool createdUnsynced = false;  // its name is not yet durable
        bool removed = false;          // its name is gone, but not yet durably
        std::filesystem::path renamedFrom;  // its durable name, when renamed since the folder's sync
        std::vector<std::uint8_t> removedBytes;  // what it held when removed
    };

    // What a change does; 0 to go ahead, otherwise the value to return
    // (kDrop: return 0 without doing it).
    static constexpr int kDrop = -1;
    int beforeWrite();
    int beforeSync();
    Node* nodeFor(const std::filesystem::path& path);
    // Saves what [at, at + length) and the size are now, before a change.
    void remember(Node& node, File& base, std::uint64_t at, std::uint64_t length);
    static void undo(Env& base, Node& node);

    Env& base_;
    mutable std::mutex mutex_;
    Fault fault_;
    int writes_ = 0;
    int syncs_ = 0;
    bool fired_ = false;
    bool crashed_ = false;
    std::vector<std::unique_ptr<Node>> nodes_;  // every file seen, current or removed
};

}  // namespace tolvane::jet::file
