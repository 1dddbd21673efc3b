// The read-only table object: counting and searching through the engine's reader.
#include "platform/Error.h"
#include "jet/read/Database.h"
#include "regfile/StoreTableBackend.h"

namespace tolvane::regfile::detail {
namespace {

class ReadingTable : public StoreTable::State {
public:
    ReadingTable(const std::filesystem::path& path, const std::string& tableName)
        : table_(jet::Database::open(path, jet::OpenMode::ReadOnly).table(tableName)) {}

    // A scan, not the count stored in the definition: the number reported
    // must be the rows really there.
    std::int64_t rowCount() const override { return static_cast<std::int64_t>(table_.countRows()); }
    bool find(std::string_view column, std::string_view value) override {
        return table_.findFirst(std::string(column), jet::Value::text(std::string(value))).has_value();
    }
    void insertAndPost(std::string_view, std::string_view) override { refuseChange(); }
    void deleteCurrent() override { refuseChange(); }
    void release() override {}

private:
    [[noreturn]] static void refuseChange() { throw Error("The table was opened for reading only."); }
    jet::Table table_;
};

}  // namespace

std::unique_ptr<StoreTable::State> openTableForReading(const std::filesystem::path& path, const std::string& tableName) {
    return std::make_unique<ReadingTable>(path, tableName);
}

}  // namespace tolvane::regfile::detail
