#pragma once
// The statement with which create and append insert one entry digest, and
// the cheap recognition of exactly that statement, so that the store command
// can execute it without the engine's general statement parser.
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::regfile {

inline constexpr std::string_view kInsertHead = "Insert into Hash(SerialHash) values ('";
inline constexpr std::string_view kInsertTail = "');";
inline constexpr std::string_view kInsertTable = "Hash";
inline constexpr std::string_view kInsertColumn = "SerialHash";

// The insert statement for one entry digest (a digest is hexadecimal, so it
// never needs escaping).
std::string insertStatement(std::string_view digest);

// The inserted value when `sql` is byte for byte an insert statement as built
// above with a value holding no quote; nothing for any other text, which then
// goes to the general parser.
std::optional<std::string_view> insertedValue(std::string_view sql);

}  // namespace tolvane::regfile
