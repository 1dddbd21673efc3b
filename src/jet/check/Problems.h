#pragma once
// What the consistency check found: one Problem per inconsistency, each
// with a kind (for tests and tools), the object it concerns ("table Hash",
// "table Hash, index ID", "page 57") and a sentence for people.
//
// A badly damaged file can hold the same fault thousands of times (every row
// missing from an index): Problems keeps the first kMaxPerGroup of each kind
// for each object and sums up the rest in one line.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::jet::check {

enum class ProblemKind {
    Unreadable,       // a page, row or definition that cannot be decoded
    PageType,         // a page is not of the type, or not of the owner, that refers to it
    PageOwners,       // a page claimed twice, or named past the end of the file
    UsageMap,         // a usage map disagrees with the pages' owners
    RowCount,         // stored row count differs from the rows a scan finds
    AutoNumber,       // AutoNumber below the largest value of its column
    IndexOrder,       // entries out of key order
    IndexStructure,   // links, levels, bounds or a page reached twice
    IndexDeadRow,     // an entry names no live row of the table
    IndexWrongKey,    // an entry's key is not the key of the row it names
    RowNotIndexed,    // a live row without its entry
};

struct Problem {
    ProblemKind kind;
    std::string where;
    std::string text;
    std::string line() const { return where.empty() ? text : where + ": " + text; }
};

class Problems {
public:
    static constexpr std::size_t kMaxPerGroup = 10;

    void add(ProblemKind kind, const std::string& where, const std::string& text);
    // The problems found, with a summary line for each group that was cut.
    std::vector<Problem> take();

private:
    std::vector<Problem> list_;
    std::map<std::pair<std::string, ProblemKind>, std::size_t> counts_;
};

}  // namespace tolvane::jet::check
