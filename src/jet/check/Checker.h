#pragma once
// The whole-file consistency check of a Jet 4 database (`tolvane-cli check`):
//  - every page that something refers to lies inside the file, has one owner
//    and is of the type its owner expects; the global usage map marks those
//    pages used, and no page in use is left that nothing refers to;
//  - each table's usage maps agree with its pages (data pages, index pages,
//    long-value pages);
//  - each table's stored row count equals the rows a scan finds, and every
//    row decodes; its AutoNumber is at least the largest value handed out;
//  - every index is a sound tree whose entries ascend in key order, each
//    naming a live row with that row's key, and holds every live row.
// It reads the file through the engine's reader and changes nothing.
#include <string>
#include <vector>

#include "jet/check/Problems.h"
#include "jet/file/File.h"

namespace tolvane::jet::check {

struct CheckResult {
    std::vector<Problem> problems;
    bool ok() const { return problems.empty(); }
};

// Throws tolvane::jet::Error when the file cannot be read at all (missing, not a
// Jet 4 database, its catalog unreadable). `env` stands in for the
// system's files in tests.
CheckResult checkDatabase(const std::filesystem::path& path, file::Env& env = file::Env::system());

}  // namespace tolvane::jet::check
