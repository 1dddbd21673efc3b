#pragma once
// The store connection C2 and the store command AC1 of the data module: the
// way create and append reach a registration file. The connection opens on
// the first statement and stays open until close(); the command executes
// plain statement text through the Jet 4 engine.
#include <memory>
#include <string>
#include <string_view>

#include "regfile/ConnectionString.h"

namespace tolvane::jet {
class DatabaseWriter;
}

namespace tolvane::regfile {

class NewRegFile;

// How others may use the file while it is connected. The store only ever asks
// for DenyNone: the user's own software may read or change the file meanwhile.
enum class ShareMode { DenyNone };

class StoreConnection {
public:
    StoreConnection();
    ~StoreConnection();
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    // Registration files have neither user nor password, so nothing is asked.
    static constexpr bool kLoginPrompt = false;
    static constexpr ShareMode kShareMode = ShareMode::DenyNone;

    // Allowed only while closed (tolvane::Error otherwise).
    void setConnectionString(ConnectionString connection);
    const ConnectionString& connectionString() const { return connection_; }

    bool connected() const { return database_ != nullptr; }
    // Opens the file named by the connection string for reading and writing.
    void open();
    // Create: opens `file`'s template instead, which takes the name of the
    // file named by the connection string at its first commit (commit(),
    // or close()). Allowed only while closed.
    void openNew(std::unique_ptr<NewRegFile> file);
    // Commits what was written so far (a new file then takes its name).
    void commit();
    // Ends the connection; the file is complete once this returns. Closing a
    // closed connection does nothing. The connection counts as closed even
    // when finishing the file fails (the error is raised all the same).
    void close();

    // The open database, opening the connection first when needed.
    jet::DatabaseWriter& database();

private:
    ConnectionString connection_;
    std::unique_ptr<jet::DatabaseWriter> database_;
    std::unique_ptr<NewRegFile> newFile_;  // create: not yet in place while !newFile_->placed()
};

class StoreCommand {
public:
    explicit StoreCommand(StoreConnection& connection) : connection_(connection) {}

    StoreConnection& connection() { return connection_; }
    void setCommandText(std::string_view sql) { text_.assign(sql); }
    const std::string& commandText() const { return text_; }
    // Executes the statement text, opening the connection if it is closed.
    void execute();

private:
    StoreConnection& connection_;
    std::string text_;
};

}  // namespace tolvane::regfile
