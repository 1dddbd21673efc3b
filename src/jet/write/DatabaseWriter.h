#pragma once
// Changing a Jet 4 database: appending and deleting rows of a user table,
// and executing insert statements.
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
#include "jet/format/RowLocation.h"
#include "jet/format/Catalog.h"
#include "jet/file/File.h"
#include "jet/write/IndexTree.h"
#include "jet/write/RowCodec.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::jet {

// Column name and value as UTF-8 text; columns not named are NULL, except an
// AutoNumber column, which the table fills.
using ColumnValues = std::vector<std::pair<std::string, std::string>>;

class TableWriter {
public:
    TableWriter(write::PageStore& store, write::UsageMaps& maps, std::string name, std::uint32_t tdefPage);

    const std::string& name() const { return name_; }
    std::uint32_t rowCount() const { return def_.rowCount; }
    const TableDefinition& definition() const { return def_; }

    // Appends one row; returns where it went.
    RowLocation insertRow(const ColumnValues& values);
    // The first live row (in page and slot order) whose text column equals
    // `text` exactly; no case folding.
    std::optional<RowLocation> findFirst(const std::string& column, const std::string& text);
    // Removes the row: slot marked deleted, its bytes given back to the page,
    // its entries removed from every index, the row count lowered.
    void deleteRow(RowLocation at);

    // Every live row in page and slot order (for checks and tools).
    void forEachRow(const std::function<void(RowLocation, const write::RowValues&)>& visit);
    // Leaf entries of real index `index` in order.
    void forEachIndexEntry(std::size_t index, const std::function<void(const write::IndexEntry&)>& visit);
    // Text of a stored value of `column` (empty optional for NULL).
    std::optional<std::string> textOf(const write::RowValues& row, const std::string& column) const;

    // Writes the definition fields and index pages held in memory into the
    // page cache (not yet to disk).
    void encodeIntoCache();
    // Called between operations when the page cache asks for a commit.
    void setCommitter(std::function<void()> commit) { commit_ = std::move(commit); }

private:
    // Fills scratch_.views (and the buffers behind them) with the stored
    // values of a new row.
    void buildRow(const ColumnValues& values, std::uint32_t& autoNumber);
    // Fills scratch_.keys / hasKey with the key of the row in every index.
    void indexKeys(const write::ValueView* row, std::size_t rowColumns);
    std::uint32_t pageWithRoom(std::size_t rowLength);
    // The part of an insert that changes pages.
    RowLocation placeRow(std::size_t rowLength, std::uint32_t autoNumber);
    bool isTablePage(const std::uint8_t* page) const;

    write::PageStore& store_;
    write::UsageMaps& maps_;
    std::string name_;
    std::uint32_t tdefPage_;
    TableDefinition def_;
    std::optional<write::RowLayout> layout_;  // worked out at the first insert
    // Buffers an insert reuses from row to row instead of allocating anew.
    struct RowScratch {
        std::vector<Bytes> values;      // by column number
        std::vector<write::ValueView> views;   // by column number, into values
        std::vector<Bytes> keys;        // by real index
        std::vector<std::uint8_t> hasKey, newKey;
        std::vector<std::pair<std::string, const Column*>> named;  // names of the last row's values
        std::vector<std::vector<const Column*>> indexColumns;      // by real index, then index column
    } scratch_;
    write::IndexNodeCache nodes_;
    std::vector<write::IndexTree> trees_;
    std::uint32_t insertPage_ = 0;  // 0: none known
    bool changed_ = false;
    std::function<void()> commit_;
    void afterOperation();
};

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
    std::vector<CatalogEntry> userTables();

    std::filesystem::path path_;
    std::unique_ptr<write::PageStore> store_;
    std::unique_ptr<write::UsageMaps> maps_;
    std::map<std::string, std::unique_ptr<TableWriter>> tables_;
    std::string lastName_;                 // the name table() was asked for last,
    TableWriter* lastTable_ = nullptr;     // and what it found
};

// The agreed entry points.
RowLocation insertRow(TableWriter& table, const ColumnValues& values);
void deleteRow(TableWriter& table, RowLocation at);

// Executes one statement of the form
//   INSERT INTO table (column, ...) VALUES ('text', ...)[;]
// (keywords in any case, names optionally in [brackets], '' inside a literal
// for one quote). Anything else is refused with an Error and changes nothing.
void executeStatement(DatabaseWriter& db, const std::string& sql);

}  // namespace tolvane::jet
