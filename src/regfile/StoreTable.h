#pragma once
// The table object of the entry editing window: one per operation, opened
// over a connection string and a table name with a connection of its own,
// released by its destructor on every path (also when an error escapes).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "regfile/ConnectionString.h"

namespace tolvane::regfile {

class StoreTable {
public:
    enum class Access { ReadOnly, ReadWrite };

    // Raises tolvane::Error when the file cannot be opened, is not a Jet 4
    // database or has no table `tableName`.
    StoreTable(const ConnectionString& connection, const std::string& tableName, Access access);
    ~StoreTable();
    StoreTable(const StoreTable&) = delete;
    StoreTable& operator=(const StoreTable&) = delete;

    std::int64_t rowCount() const;
    // Positions the table on the first row whose `column` equals `value`
    // exactly (no partial match, no case folding); false when there is none.
    bool find(std::string_view column, std::string_view value);
    // Appends a row with `value` in `column`; the database fills the AutoNumber.
    void insertAndPost(std::string_view column, std::string_view value);
    // Removes the row that find() positioned the table on, and only that one.
    void deleteCurrent();

    // How the object reaches its file (regfile/StoreTableBackend.h).
    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace tolvane::regfile
