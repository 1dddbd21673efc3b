// The table object that changes rows, through the engine's writer. Each
// change is committed at once: nothing is grouped, and a later failure (or a
// release that cannot report) never takes back a row already posted.
#include <optional>

#include "platform/Error.h"
#include "jet/write/DatabaseWriter.h"
#include "regfile/StoreTableBackend.h"

namespace tolvane::regfile::detail {
namespace {

class WritingTable : public StoreTable::State {
public:
    WritingTable(const std::filesystem::path& path, const std::string& tableName)
        : database_(jet::DatabaseWriter::open(path)), table_(&database_->table(tableName)) {}

    std::int64_t rowCount() const override { return table_->rowCount(); }
    bool find(std::string_view column, std::string_view value) override {
        current_ = table_->rows().findFirst(std::string(column), jet::Value::text(std::string(value)));
        return current_.has_value();
    }
    void insertAndPost(std::string_view column, std::string_view value) override {
        table_->insertRow({{std::string(column), std::string(value)}});
        database_->commit();
    }
    void deleteCurrent() override {
        if (!current_) throw Error("No current row to delete.");
        table_->deleteRow(*current_);
        current_.reset();
        database_->commit();
    }
    void release() override { database_->close(); }

private:
    std::unique_ptr<jet::DatabaseWriter> database_;
    jet::TableWriter* table_;
    std::optional<jet::RowLocation> current_;
};

}  // namespace

std::unique_ptr<StoreTable::State> openTableForWriting(const std::filesystem::path& path, const std::string& tableName) {
    return std::make_unique<WritingTable>(path, tableName);
}

}  // namespace tolvane::regfile::detail
