#include "regfile/InsertStatement.h"

namespace tolvane::regfile {

std::string insertStatement(std::string_view digest) {
    std::string s;
    s.reserve(kInsertHead.size() + digest.size() + kInsertTail.size());
    s.append(kInsertHead).append(digest).append(kInsertTail);
    return s;
}

std::optional<std::string_view> insertedValue(std::string_view sql) {
    if (sql.size() < kInsertHead.size() + kInsertTail.size() || !sql.starts_with(kInsertHead) ||
        !sql.ends_with(kInsertTail))
        return std::nullopt;
    const std::string_view value = sql.substr(kInsertHead.size(), sql.size() - kInsertHead.size() - kInsertTail.size());
    // A quote would be an escape or the end of the literal: leave that to the parser.
    if (value.find('\'') != std::string_view::npos) return std::nullopt;
    return value;
}

}  // namespace tolvane::regfile
