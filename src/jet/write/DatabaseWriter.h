#pragma once
// Changing a Jet 4 database: the writer over one file, which opens its user
// tables for changes (write/TableWriter.h) and commits them; statements are
// executed by write/Statement.h.
//
// What holds of the file (the writer's invariants):
//  - Before and after every operation that returned, the data in the page
//    cache describes a consistent database: every row on a page of the
//    table's owned map, every live row in every index of the table exactly
//    once, index levels ordered and linked, every page in use marked used in
//    the global map, row count and AutoNumber in the table definition equal
//    to the rows present and the last number handed out.
//  - The file itself holds the database as of the last commit: commit()
//    (and close(), which commits) writes the appended pages, then the pages
//    changed in place. The cache commits by itself between operations when
//    it holds many changed pages, so memory stays bounded.
//  - An operation checks what can fail before it changes anything (unknown
//    column, bad value, duplicate key, no disk space for the pages it may
//    need); a refused operation leaves the database as it was.
//  - Appended pages that leave the cache are written on the store's writer
//    thread; a write that failed there is raised by the next operation,
//    before it changes anything, or by the commit, and from then on no
//    commit succeeds: the file keeps the database of the last commit.
//  - A failed commit raises tolvane::jet::Error with the system's reason; the file
//    then still holds the database as of the previous commit (appended pages
//    beyond it are harmless: nothing refers to them).
//  - Pages are only ever appended; an index page emptied by a delete is
//    marked free in the global map and left where it is.
#include "jet/cache/PageSource.h"
#include "jet/file/File.h"
#include "jet/format/Catalog.h"
#include "jet/write/PageStore.h"
#include "jet/write/TableWriter.h"
#include "jet/write/UsageMaps.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::jet {

class DatabaseWriter {
public:
    // Opens an existing, unencrypted Jet 4 database for changes. Raises
    // tolvane::jet::Error with the system's reason when it cannot.
    // `env` stands in for the system's files in tests.
    static std::unique_ptr<DatabaseWriter> open(const std::filesystem::path& path,
                                                file::Env& env = file::Env::system());
    // The same over a page store already open (on a file made for it).
    static std::unique_ptr<DatabaseWriter> open(std::unique_ptr<write::PageStore> store,
                                                file::Env& env = file::Env::system());
    // Commits, then gives the file the name `target` in one step
    // (write::PageStore::renameTo) and goes on under it.
    void renameTo(const std::filesystem::path& target, bool replace);
    ~DatabaseWriter();  // closes; an error there is swallowed (call close() to see it)

    // The user table of that name (names compare without regard to case);
    // raises an error when there is none.
    TableWriter& table(const std::string& name);
    std::vector<std::string> tableNames();

    void commit();  // everything so far to disk
    // Commit and release the file; closing twice does nothing. After a
    // failed write or commit (the file rolled back to the last commit) it
    // only releases the file.
    void close();
    bool isOpen() const { return store_ && store_->isOpen(); }
    const std::filesystem::path& path() const { return path_; }

private:
    explicit DatabaseWriter(const std::filesystem::path& path);
    std::vector<CatalogEntry> catalog();

    std::filesystem::path path_;
    std::unique_ptr<write::PageStore> store_;
    std::shared_ptr<PageSource> pages_;  // store_ for the reader's code
    std::unique_ptr<write::UsageMaps> maps_;
    std::map<std::string, std::unique_ptr<TableWriter>> tables_;
    std::string lastName_;                 // the name table() was asked for last,
    TableWriter* lastTable_ = nullptr;     // and what it found
};

}  // namespace tolvane::jet
