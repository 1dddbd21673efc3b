#include "regfile/StoreConnection.h"

#include "platform/Error.h"
#include "jet/write/DatabaseWriter.h"
#include "jet/write/Statement.h"
#include "regfile/EnginePath.h"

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
    auto database = std::move(database_);
    database->close();
}

jet::DatabaseWriter& StoreConnection::database() {
    open();
    return *database_;
}

void StoreCommand::execute() { jet::executeStatement(connection_.database(), text_); }

}  // namespace tolvane::regfile
