#include "regfile/NewRegFile.h"

#include "jet/file/PathText.h"
#include "jet/file/Recovery.h"
#include "jet/file/RollbackJournal.h"
#include "jet/format/Layout.h"
#include "jet/write/DatabaseWriter.h"
#include "jet/write/PageStore.h"
#include "regfile/template/RegTemplate.h"

#include <cerrno>
#include <system_error>

namespace tolvane::regfile {
namespace {

namespace file = jet::file;

std::filesystem::path followLinks(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) return path;
    const auto resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

// One name per target, short whatever the target's length, so that the
// next create of the same target finds what a crashed one left.
std::filesystem::path stagingFor(const std::filesystem::path& target) {
    const auto name = target.filename().native();  // a copy: filename() is a temporary
    const std::uint64_t digest = file::pageDigest(name.data(), name.size() * sizeof(name[0]));
    std::string hex;
    for (int shift = 60; shift >= 0; shift -= 4) hex.push_back("0123456789abcdef"[(digest >> shift) & 15]);
    return std::filesystem::path(target).replace_filename(".tolvane-" + hex + ".new");
}

std::string quoted(const std::filesystem::path& p) { return "\"" + jet::file::pathText(p) + "\""; }

[[noreturn]] void inUse(const std::filesystem::path& p) {
    throw OldFileBusy("The file " + quoted(p) + " is in use by another program");
}

// The lock held on `f` must be on the file `path` names now.
bool stillNamed(file::Env& env, const std::filesystem::path& path, file::File& f) {
    file::FileId named, opened;
    return env.id(path, named) == 0 && f.id(opened) == 0 && named == opened;
}

}  // namespace

NewRegFile::NewRegFile(const std::filesystem::path& path, file::Env& env)
    : env_(env), target_(followLinks(path)), staging_(stagingFor(target_)) {
    if (!env_.exists(target_)) {
        // A journal without its file would be taken for the new file's.
        if (env_.exists(file::journalPathFor(target_)))
            throw file::JournalError(file::RecoveryResult{file::RecoveryResult::Found::OtherFile, 0}.message(target_));
        return;
    }
    if (const int rc = env_.open(target_, file::OpenMode::ReadWrite, old_))
        throw OldFileBusy("Cannot open file " + quoted(target_) + " for writing. " + file::Env::describe(rc));
    replaces_ = true;
    int rc = 0;
    oldLock_ = file::takeLock(env_, *old_, file::kWriterLockByte, file::LockKind::Exclusive,
                              file::kWriterWaitMilliseconds, rc);
    if (rc == EAGAIN || (rc == 0 && !stillNamed(env_, target_, *old_))) inUse(target_);
    if (rc != 0) throw OldFileBusy("Cannot lock file " + quoted(target_) + ". " + file::Env::describe(rc));
    // Its own journal, if a writer died: the old file stays whole, as its
    // last commit, until the new one replaces it.
    const file::RecoveryResult found = file::recoverHotJournal(env_, target_, jet::kPageSize, old_.get());
    if (!found.ok()) throw file::JournalError(found.message(target_));
}

NewRegFile::~NewRegFile() {
    if (!staged_ || placed_) return;
    env_.remove(file::journalPathFor(staging_));
    env_.remove(staging_);
    env_.syncDirectoryOf(staging_);
}

std::unique_ptr<jet::DatabaseWriter> NewRegFile::writeTemplate() {
    const auto cannot = [&](int err) -> void {
        throw Error("Cannot create file " + quoted(target_) + ". " + file::Env::describe(err));
    };
    std::unique_ptr<file::File> f;
    if (const int rc = env_.open(staging_, file::OpenMode::OpenOrCreate, f)) cannot(rc);
    int rc = 0;
    file::HeldLock lock =
        file::takeLock(env_, *f, file::kWriterLockByte, file::LockKind::Exclusive, file::kWriterWaitMilliseconds, rc);
    if (rc == EAGAIN || (rc == 0 && !stillNamed(env_, staging_, *f))) inUse(target_);  // another create of it
    if (rc != 0) cannot(rc);
    staged_ = true;
    // What a create that died left is ours now, its journal included.
    if ((rc = env_.remove(file::journalPathFor(staging_))) != 0 && rc != ENOENT) cannot(rc);
    const auto bytes = registrationTemplateBytes();
    if ((rc = f->truncate(0)) != 0 || (rc = f->write(0, bytes.data(), bytes.size())) != 0 || (rc = f->sync()) != 0)
        cannot(rc);
    auto store = std::make_unique<jet::write::PageStore>(staging_, std::move(f), std::move(lock), env_);
    return jet::DatabaseWriter::open(std::move(store), env_);
}

void NewRegFile::place(jet::DatabaseWriter& db) {
    if (placed_) return;
    if (replaces_ && !env_.replacesOpenFiles(target_)) letGoOfOld();
    db.renameTo(target_, replaces_);
    placed_ = true;
    // The old file is gone from its name; its lock has done its job.
    letGoOfOld();
}

void NewRegFile::letGoOfOld() {
    oldLock_.release();
    old_.reset();
}

}  // namespace tolvane::regfile
