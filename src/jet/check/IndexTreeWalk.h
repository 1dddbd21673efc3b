#pragma once
// IndexTreeWalk: one index tree, page by page, with every structural rule a
// reader or writer relies on checked on the way:
//  - every page is an index page (0x03 intermediate, 0x04 leaf) of the
//    table, inside the file, reached once;
//  - it decodes as the writer decodes it (format/IndexPage with the file's
//    size): entry-end bitmap, shared prefix, its links, tail (none on a
//    leaf), children and every entry's row inside the file;
//  - its entries ascend strictly by (key bytes, data page, row), also from
//    leaf to leaf;
//  - an intermediate entry bounds its child's subtree from above, and the
//    entry before it bounds it from below;
//  - all leaves lie on one level; every level is chained through prev/next
//    in key order (other readers follow these links on every level);
//  - no page other than the root is empty.
// The leaf entries are handed to a visitor in key order. Pages are claimed
// in PageClaims as the index's.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jet/cache/Pager.h"
#include "jet/format/RowLocation.h"
#include "jet/read/TableDefinition.h"
#include "jet/check/PageClaims.h"
#include "jet/check/Problems.h"

namespace tolvane::jet::check {

struct IndexPageInfo {
    uint32_t page = 0;
    bool leaf = false;
    uint32_t prev = 0, next = 0, tail = 0;
    std::size_t entries = 0;
    std::size_t entryBytes = 0;  // as stored (after the shared prefix)
};

struct IndexTreeShape {
    std::vector<std::vector<IndexPageInfo>> levels;  // [0] the root, last the leaves, each in key order
    std::size_t leafEntries = 0;
    bool complete = true;  // false when a damaged page cut the walk short
    std::vector<uint32_t> pages() const;
};

using LeafVisitor = std::function<void(const std::vector<uint8_t>& key, RowLocation row)>;

// `where` names the index in problems ("table Hash, index ID").
IndexTreeShape walkIndexTree(PageSource& pager, uint32_t tdefPage, const IndexData& index, const std::string& where,
                             PageClaims& claims, Problems& problems, const LeafVisitor& visit);

// The shape alone (for tools and tests); problems are dropped.
IndexTreeShape describeIndexTree(PageSource& pager, uint32_t tdefPage, const IndexData& index);

}  // namespace tolvane::jet::check
