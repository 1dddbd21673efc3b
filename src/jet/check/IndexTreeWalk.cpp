/*
 * Walks one index tree depth-first from its root, claiming each page in PageClaims, decoding it as
 * the writer does and checking order, bounds and links on the way. A Walker holds all state of one
 * walk: the pages already seen, the depth of the leaves, the last leaf entry handed out (so order
 * is checked from leaf to leaf) and the shape it builds level by level. The chains are checked
 * only after the walk, against the levels it filled in. walkIndexTree turns a read failure into an
 * incomplete shape, and describeIndexTree runs the same walk with throwaway problems and claims.
 */
#include "jet/check/IndexTreeWalk.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "jet/format/Format.h"
#include "jet/format/IndexPage.h"

namespace tolvane::jet::check {

namespace {

// Bounds the recursion of walk; the message for too deep a tree says 32, so both must change
// together.
constexpr std::size_t kMaxDepth = 32;

struct Entry {
    std::vector<uint8_t> key;
    uint32_t row = 0;  // page << 8 | row: compares as page, then row
    // Set only for entries of an intermediate page; stays 0 on a leaf.
    uint32_t child = 0;
};

// Entries sort by key bytes (a prefix first), then data page, then row.
int compare(const Entry& a, const Entry& b) {
    // Keys {1,2} and {1,2,0} differ, and the shorter sorts first; only equal keys fall through to
    // the row pointer.
    if (a.key != b.key) return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end()) ? -1 : 1;
    return a.row < b.row ? -1 : (a.row == b.row ? 0 : 1);
}

std::string describe(const Entry& e) {
    // Unpacks the row pointer: 0x1203 names row 3 of data page 0x12.
    return "the entry for " + RowLocation{e.row >> 8, uint16_t(e.row & 0xFF)}.toString();
}

class Walker {
public:
    Walker(PageSource& pager, uint32_t tdefPage, const std::string& where, PageClaims& claims, Problems& problems,
           const LeafVisitor& visit)
        : pager_(pager), tdefPage_(tdefPage), where_(where), claims_(claims), problems_(problems), visit_(visit) {}

    IndexTreeShape run(uint32_t root) {
        walk(root, 0, std::nullopt, std::nullopt);
        checkLevelChains();
        return std::move(shape_);
    }

private:
    void problem(ProblemKind kind, const std::string& text) { problems_.add(kind, where_, text); }
    // Unlike problem, this marks the shape incomplete, which later skips the chain check; use it
    // only where part of the tree is lost.
    void broken(ProblemKind kind, const std::string& text) {
        problem(kind, text);
        shape_.complete = false;
    }

    // The entries of an index page; false (and a problem) when it cannot
    // be decoded.
    bool decode(const uint8_t* bytes, uint32_t page, std::vector<Entry>& out) {
        std::optional<IndexPage> decoded;
        try {
            // The writer's decoding: pointers outside the file make the page
            // malformed for it, so they do here.
            decoded.emplace(bytes, page, pager_.pageCount());
        } catch (const Error& e) {
            broken(ProblemKind::Unreadable, e.what());
            return false;
        }
        // decode also leaves the page's details in info_, which walk reads right after the call.
        out.resize(decoded->size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            decoded->key(i, out[i].key);
            out[i].row = decoded->rowPointer(i);
            if (!decoded->leaf()) out[i].child = decoded->child(i);
        }
        info_ = IndexPageInfo{page, decoded->leaf(), decoded->prev(), decoded->next(), decoded->tail(), out.size(),
                              decoded->storedBytes()};
        return true;
    }

    void walk(uint32_t page, std::size_t depth, const std::optional<Entry>& lower, const std::optional<Entry>& upper) {
        // Checked before anything else, so even a runaway descent that never repeats a page ends.
        if (depth >= kMaxDepth) return broken(ProblemKind::IndexStructure, "the tree is deeper than 32 levels");
        // Recorded before claiming, so a child pointer back up the tree ends here instead of
        // recursing.
        if (!visited_.insert(page).second) {
            return broken(ProblemKind::IndexStructure, pageName(page) + " is reached twice");
        }
        // PageClaims has already reported the page; only the shape is marked incomplete, with no
        // second problem.
        if (!claims_.claim(page, PageRole::IndexPage, where_, where_)) return void(shape_.complete = false);
        const uint8_t* bytes = pager_.page(page);
        if (!isIndexPage(bytes)) {
            return broken(ProblemKind::PageType, pageName(page) + " is not an index page (page type " +
                                                     std::to_string(bytes[0]) + ")");
        }
        // A foreign owner is reported, but the page still decodes, so the walk goes on.
        if (le32(bytes + index_page::kOwner) != tdefPage_) {
            problem(ProblemKind::PageType, pageName(page) + " is an index page of the table on page " +
                                               std::to_string(le32(bytes + index_page::kOwner)));
        }
        std::vector<Entry> entries;
        if (!decode(bytes, page, entries)) return;
        const bool leaf = info_.leaf;
        // Pages are appended in visit order, which is key order because children are walked left
        // to right.
        if (shape_.levels.size() <= depth) shape_.levels.resize(depth + 1);
        shape_.levels[depth].push_back(info_);
        // Copied because the recursive walks below overwrite info_.
        const IndexPageInfo self = info_;

        if (leaf) {
            // The first leaf fixes the expected depth; a leaf elsewhere is reported and then
            // becomes the new reference.
            if (leafDepth_ && *leafDepth_ != depth) {
                problem(ProblemKind::IndexStructure, "leaf " + pageName(page) + " is on level " + std::to_string(depth) +
                                                         ", other leaves on level " + std::to_string(*leafDepth_));
            }
            leafDepth_ = depth;
            // An empty root leaf is an empty index and passes.
            if (entries.empty() && depth > 0) problem(ProblemKind::IndexStructure, "leaf " + pageName(page) + " is empty");
            for (Entry& e : entries) {
                // previous_ carries over between leaves; an entry already out of order is not also
                // checked against the parent's range.
                if (previous_ && compare(*previous_, e) >= 0) {
                    problem(ProblemKind::IndexOrder, pageName(page) + ": " + describe(e) + " does not come after " +
                                                         describe(*previous_));
                } else if ((lower && compare(*lower, e) >= 0) || (upper && compare(e, *upper) > 0)) {
                    problem(ProblemKind::IndexOrder, pageName(page) + ": " + describe(e) +
                                                         " lies outside the range its parent entry gives");
                }
                ++shape_.leafEntries;
                // Entries are handed on even when out of order, so the caller still matches them
                // to rows.
                visit_(e.key, RowLocation{e.row >> 8, uint16_t(e.row & 0xFF)});
                previous_ = std::move(e);
            }
            return;
        }

        for (std::size_t i = 1; i < entries.size(); ++i) {
            if (compare(entries[i - 1], entries[i]) >= 0) {
                problem(ProblemKind::IndexOrder, "entries " + std::to_string(i - 1) + " and " + std::to_string(i) +
                                                     " of " + pageName(page) + " are out of order");
            }
        }
        if (!entries.empty() && upper && compare(entries.back(), *upper) > 0) {
            problem(ProblemKind::IndexOrder, "the last entry of " + pageName(page) +
                                                 " lies beyond the range its parent entry gives");
        }
        // The tail (the last child) is bounded by the parent's bound; a writer
        // may keep the last child both as an entry and as the tail.
        const bool separateTail = self.tail != 0 && (entries.empty() || entries.back().child != self.tail);
        if (entries.empty() && !separateTail) {
            return problem(ProblemKind::IndexStructure, "intermediate " + pageName(page) + " has no children");
        }
        // Each child lies after the previous entry (the parent's lower bound for the first) and up
        // to its own entry.
        std::optional<Entry> low = lower;
        for (const Entry& e : entries) {
            walk(e.child, depth + 1, low, e);
            low = e;
        }
        // The tail lies after the last entry and up to the parent's own upper bound.
        if (separateTail) walk(self.tail, depth + 1, low, upper);
    }

    // Every level, leaves and intermediate pages alike, is chained through
    // prev/next in key order: readers and the writer follow these links.
    void checkLevelChains() {
        // A cut walk leaves gaps in the levels, so the expected neighbours would be wrong; the
        // chains are checked only when every page was read.
        if (shape_.levels.empty() || !shape_.complete) return;
        for (const std::vector<IndexPageInfo>& level : shape_.levels) {
            for (std::size_t i = 0; i < level.size(); ++i) {
                // For a level [5, 9, 12], page 9 must link to 5 and 12, page 5 to 0 and 9, page 12
                // to 9 and 0.
                const uint32_t prev = i == 0 ? 0 : level[i - 1].page;
                const uint32_t next = i + 1 == level.size() ? 0 : level[i + 1].page;
                if (level[i].prev != prev || level[i].next != next) {
                    problem(ProblemKind::IndexStructure,
                            std::string(level[i].leaf ? "leaf " : "intermediate ") + pageName(level[i].page) +
                                " links to pages " + std::to_string(level[i].prev) + " and " +
                                std::to_string(level[i].next) + " instead of its neighbours " + std::to_string(prev) +
                                " and " + std::to_string(next));
                }
            }
        }
    }

    PageSource& pager_;
    uint32_t tdefPage_;
    // Held by reference: the caller's strings and visitor must outlive the Walker, which
    // walkIndexTree keeps only for one call.
    const std::string& where_;
    PageClaims& claims_;
    Problems& problems_;
    const LeafVisitor& visit_;
    IndexTreeShape shape_;
    IndexPageInfo info_;
    std::unordered_set<uint32_t> visited_;
    std::optional<std::size_t> leafDepth_;
    // The last leaf entry handed out, across all leaves of the tree.
    std::optional<Entry> previous_;
};

}  // namespace

// Sorted by page number, not in key order.
std::vector<uint32_t> IndexTreeShape::pages() const {
    std::vector<uint32_t> all;
    for (const auto& level : levels)
        for (const IndexPageInfo& p : level) all.push_back(p.page);
    std::sort(all.begin(), all.end());
    return all;
}

IndexTreeShape walkIndexTree(PageSource& pager, uint32_t tdefPage, const IndexData& index, const std::string& where,
                             PageClaims& claims, Problems& problems, const LeafVisitor& visit) {
    try {
        return Walker(pager, tdefPage, where, claims, problems, visit).run(index.rootPage);
    } catch (const Error& e) {  // a page that cannot be read at all (past the end)
        problems.add(ProblemKind::Unreadable, where, e.what());
        IndexTreeShape cut;
        cut.complete = false;
        return cut;
    }
}

// A fresh PageClaims sized from the pager, so claims here touch no other check.
IndexTreeShape describeIndexTree(PageSource& pager, uint32_t tdefPage, const IndexData& index) {
    Problems ignored;
    PageClaims claims(pager, ignored);
    return walkIndexTree(pager, tdefPage, index, "index", claims, ignored, [](const std::vector<uint8_t>&, RowLocation) {});
}

}  // namespace tolvane::jet::check
