/*
 * Each table operation forwards to a State picked once in the constructor: ReadOnly opens the
 * reading backend, any other access the writing one. The destructor releases that state and drops
 * any error it raises.
 */
#include "regfile/StoreTable.h"

#include "platform/Error.h"
#include "regfile/EnginePath.h"
#include "regfile/StoreTableBackend.h"

namespace tolvane::regfile {

StoreTable::StoreTable(const ConnectionString& connection, const std::string& tableName, Access access) {
    // An empty connection string is refused before any engine path is derived from it.
    if (connection.empty()) throw Error("No registration file is given for the table.");
    const std::filesystem::path path = enginePath(connection.dataSource());
    state_ = access == Access::ReadOnly ? detail::openTableForReading(path, tableName)
                                        : detail::openTableForWriting(path, tableName);
}

StoreTable::~StoreTable() {
    try {
        // For the writing backend this closes the database; the reading backend's release does
        // nothing.
        state_->release();
    } catch (const std::exception&) {
        // A destructor cannot report; the operations that changed rows have
        // already written them (see the writing backend).
    }
}

std::int64_t StoreTable::rowCount() const { return state_->rowCount(); }
bool StoreTable::find(std::string_view column, std::string_view value) { return state_->find(column, value); }
void StoreTable::insertAndPost(std::string_view column, std::string_view value) {
    state_->insertAndPost(column, value);
}
void StoreTable::deleteCurrent() { state_->deleteCurrent(); }

}  // namespace tolvane::regfile
