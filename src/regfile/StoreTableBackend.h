#pragma once
// The two ways a table object reaches its file: through the engine's reader
// for counting and searching, through its writer when rows change. They live
// in separate files because the two halves of the engine each bring their
// own row-address type.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "regfile/StoreTable.h"

namespace tolvane::regfile {

struct StoreTable::State {
    virtual ~State() = default;
    virtual std::int64_t rowCount() const = 0;
    virtual bool find(std::string_view column, std::string_view value) = 0;
    virtual void insertAndPost(std::string_view column, std::string_view value) = 0;
    virtual void deleteCurrent() = 0;
    virtual void release() = 0;
};

namespace detail {
std::unique_ptr<StoreTable::State> openTableForReading(const std::filesystem::path& path, const std::string& tableName);
std::unique_ptr<StoreTable::State> openTableForWriting(const std::filesystem::path& path, const std::string& tableName);
}  // namespace detail

}  // namespace tolvane::regfile
