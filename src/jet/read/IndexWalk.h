#pragma once
// IndexWalk: the entries of one index tree in key order.
//
// The tree is walked depth first from its root: on an intermediate page
// (type 0x03) each entry's child page in order, then the tail page if set;
// on a leaf (type 0x04) its entries. Each page is decoded by the format
// layer (format/IndexPage.h), whose Error names the page; a page reached
// twice or a tree deeper than kMaxDepth is an Error too, so malformed trees
// cannot loop.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "jet/cache/PageSource.h"
#include "jet/format/IndexPage.h"
#include "jet/format/RowLocation.h"
#include "jet/read/TableDefinition.h"

namespace tolvane::jet {

class IndexWalk {
public:
    static constexpr std::size_t kMaxDepth = 32;

    IndexWalk(PageSource& pages, const IndexData& data, std::string indexName);
    IndexWalk(IndexWalk&&) = default;

    // Moves to the next entry; false after the last.
    bool next();
    const IndexEntry& entry() const { return entry_; }
    // Every remaining entry.
    std::vector<IndexEntry> rest();

private:
    struct Frame {
        std::array<uint8_t, kPageSize> bytes{};
        std::optional<IndexPage> page;  // over `bytes`
        std::size_t position = 0;
        bool tailDone = false;
        uint32_t lastChild = 0;
    };
    void push(uint32_t page);
    [[noreturn]] void malformed(uint32_t page, const std::string& why) const;

    PageSource* pages_;
    std::string name_;
    std::vector<std::unique_ptr<Frame>> stack_;
    std::unordered_set<uint32_t> visited_;
    IndexEntry entry_;  // the current leaf entry (its child 0)
    Bytes key_;         // its key as decoded, before it becomes KeyBytes
};

}  // namespace tolvane::jet
