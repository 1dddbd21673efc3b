#pragma once
// Registration files for the engine's tests: the empty one our writer
// starts from, rows appended to it, and what the consistency check says.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "jet/check/Checker.h"
#include "jet/write/DatabaseCreator.h"
#include "regfile/template/RegistrationSchema.h"
#include "jet/write/DatabaseWriter.h"
#include "support/TestPaths.h"

namespace tolvane::jet::testing {

inline std::string digestLike(long n) {
    std::string s = "k" + std::to_string(n) + "-";
    s.resize(128, 'e');
    return s;
}

// The empty registration file at `path`.
inline std::string newRegistrationFile(const std::filesystem::path& path) {
    const Bytes bytes = tolvane::regfile::newRegistrationDatabase();
    test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path.string();
}

// Appends `count` rows (digestLike of their future IDs) in one writer session.
inline void appendRows(const std::string& path, long count) {
    auto db = DatabaseWriter::open(path);
    auto& t = db->table("Hash");
    const long first = long(t.definition().autoNumber) + 1;
    for (long i = first; i < first + count; ++i) t.insertRow({{"SerialHash", digestLike(i)}});
    db->close();
}

// The check's lines for the file ("cannot be read: ..." when it throws).
inline std::vector<std::string> checkLines(const std::string& path) {
    std::vector<std::string> lines;
    try {
        for (const check::Problem& p : check::checkDatabase(path).problems) lines.push_back(p.line());
    } catch (const Error& e) {
        lines.push_back(std::string("cannot be read: ") + e.what());
    }
    return lines;
}

}  // namespace tolvane::jet::testing
