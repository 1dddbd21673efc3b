#pragma once
// A new registration file in the making, for create. The template goes into
// a staging file beside the target (under that file's writer lock), rows
// are written there, and at the first commit the new file takes the
// target's name in one step. Until then the file at the target, if there is
// one, stays exactly as it was, held by its writer lock from before the
// template is written: no other writer of ours changes it meanwhile, and a
// writer that was under way keeps its file (and its journal) to itself
// (this one waits a few seconds for it, then refuses). A failure before the
// first commit leaves no new file behind; a crash leaves the old file and,
// at most, a staging file that the next create of the same target takes
// over.
//
// Where the system cannot rename over a file that is open (Windows without
// POSIX semantics: FAT, network shares, Wine), the old file's handle, and
// its lock with it, goes just before that rename. Another writer that opens
// the old file in that moment holds it open, so the rename fails and the
// old file keeps what that writer wrote; one that opened, committed and
// closed it within that moment would be as one that came before this
// create. A reader that holds the old file open makes the rename fail too.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Error.h"
#include "jet/file/File.h"
#include "jet/file/FileLock.h"

namespace tolvane::jet {
class DatabaseWriter;
}

namespace tolvane::regfile {

// The file at the target cannot be taken over: another writer holds it, or
// it cannot be opened for writing.
class OldFileBusy : public Error {
public:
    using Error::Error;
};

class NewRegFile {
public:
    // `path`: the file to create or replace (a link is followed: the file it
    // names is replaced, the link stays). Takes the old file's writer lock
    // and rolls back what a writer that died left half-done there. Raises
    // OldFileBusy, or Error with what was found beside the file.
    explicit NewRegFile(const std::filesystem::path& path, jet::file::Env& env = jet::file::Env::system());
    ~NewRegFile();  // a staging file not put in place goes
    NewRegFile(const NewRegFile&) = delete;
    NewRegFile& operator=(const NewRegFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& staging() const { return staging_; }
    bool replaces() const { return replaces_; }
    bool placed() const { return placed_; }

    // Writes the template into the staging file and opens it for writing.
    std::unique_ptr<jet::DatabaseWriter> writeTemplate();
    // Right after a commit of `db` (the writer writeTemplate() gave): the
    // new file takes the target's name, replacing the old one in one step.
    void place(jet::DatabaseWriter& db);

private:
    void letGoOfOld();

    jet::file::Env& env_;
    std::filesystem::path target_;
    std::filesystem::path staging_;
    std::unique_ptr<jet::file::File> old_;
    jet::file::HeldLock oldLock_;  // declared after old_: released before it closes
    bool replaces_ = false;
    bool staged_ = false;
    bool placed_ = false;
};

}  // namespace tolvane::regfile
