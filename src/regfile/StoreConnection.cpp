#include "regfile/StoreConnection.h"

#include "platform/Error.h"
#include "jet/write/DatabaseWriter.h"
#include "jet/write/Statement.h"
#include "regfile/EnginePath.h"
#include "regfile/NewRegFile.h"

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
    database_ = jet::DatabaseWriter::open(enginePath(connection_.dataSource()));
}

void StoreConnection::openNew(std::unique_ptr<NewRegFile> file) {
    if (connected()) throw Error("Operation is not allowed when the object is open.");
    database_ = file->writeTemplate();
    newFile_ = std::move(file);
}

void StoreConnection::commit() {
    if (!database_) return;
    database_->commit();
    if (newFile_ && !newFile_->placed()) newFile_->place(*database_);
}

void StoreConnection::close() {
    // Drop the objects whatever close() says, so the connection never stays
    // half open after a failed write; a new file not yet in place goes
    // after its writer (declared first: destroyed last).
    auto newFile = std::move(newFile_);
    if (!database_) return;
    auto database = std::move(database_);
    if (newFile && !newFile->placed()) {
        database->commit();
        newFile->place(*database);
    }
    database->close();
}

jet::DatabaseWriter& StoreConnection::database() {
    open();
    return *database_;
}

void StoreCommand::execute() { jet::executeStatement(connection_.database(), text_); }

}  // namespace tolvane::regfile
