#include "regfile/StoreConnection.h"

#include "platform/Error.h"
#include "platform/jet/write/DatabaseWriter.h"
#include "regfile/EnginePath.h"
#include "regfile/InsertStatement.h"

namespace tolvane::regfile {

StoreConnection::StoreConnection() = default;

StoreConnection::~StoreConnection() {
    try {
        close();
    } catch (const std::exception&) {
        // Nobody is left to tell at this point; close() is called on every
        // path that can report.
    }
}

void StoreConnection::setConnectionString(ConnectionString connection) {
    if (connected()) throw Error("Operation is not allowed when the object is open.");
    connection_ = std::move(connection);
}

void StoreConnection::open() {
    if (connected()) return;
    if (connection_.empty()) throw Error("No registration file is given for the connection.");
    database_ = jet::DatabaseWriter::open(std::filesystem::path(enginePath(connection_.dataSource())));
}

void StoreConnection::close() {
    if (!database_) return;
    // Drop the object whatever close() says, so the connection never stays
    // half open after a failed write.
    table_ = nullptr;
    auto database = std::move(database_);
    database->close();
}

jet::DatabaseWriter& StoreConnection::database() {
    open();
    return *database_;
}

jet::TableWriter& StoreConnection::table(std::string_view name) {
    jet::DatabaseWriter& db = database();
    if (table_ == nullptr || name != tableName_) {
        table_ = nullptr;  // stays unset when the look-up raises
        tableName_.assign(name);
        table_ = &db.table(tableName_);
    }
    return *table_;
}

void StoreCommand::execute() {
    const auto value = insertedValue(text_);
    if (!value) {
        jet::executeStatement(connection_.database(), text_);
        return;
    }
    if (values_.empty()) values_.emplace_back(std::string(kInsertColumn), std::string());
    values_.front().second.assign(*value);
    jet::insertRow(connection_.table(kInsertTable), values_);
}

}  // namespace tolvane::regfile
