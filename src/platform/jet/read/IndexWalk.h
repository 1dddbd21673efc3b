#pragma once
// IndexWalk: the entries of one index tree in key order.
//
// The tree is walked depth first from its root: on an intermediate page
// (type 0x03) each entry's child page in order, then the tail page (offset
// 20) if set; on a leaf (type 0x04) its entries. Entries are found through
// the page's entry-end bitmap; with a shared prefix length p, every entry
// after the first omits its first p bytes, which are the first entry's.
// Leaf entry = key + 3-byte page (big-endian) + row; intermediate entry adds
// a 4-byte big-endian child page. A page reached twice, a tree deeper than
// kMaxDepth, or an entry outside its page is an Error naming the page, so
// malformed trees cannot loop.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/jet/cache/Pager.h"
#include "platform/jet/format/RowLocation.h"
#include "platform/jet/read/TableDefinition.h"

namespace tolvane::jet {

struct IndexEntry {
    std::vector<uint8_t> key;  // encoded key bytes (without the row pointer)
    RowLocation row;
};

class IndexWalk {
public:
    static constexpr std::size_t kMaxDepth = 32;

    IndexWalk(Pager& pager, const IndexData& data, std::string indexName);
    IndexWalk(IndexWalk&&) = default;

    // Moves to the next entry; false after the last.
    bool next();
    const IndexEntry& entry() const { return entry_; }
    // Every remaining entry.
    std::vector<IndexEntry> rest();

private:
    struct Frame {
        uint32_t number = 0;
        bool leaf = false;
        std::array<uint8_t, kPageSize> bytes{};
        std::vector<std::pair<uint16_t, uint16_t>> entries;  // offset, stored length
        std::size_t prefixLength = 0;
        std::size_t position = 0;
        uint32_t tail = 0;
        bool tailDone = false;
        uint32_t lastChild = 0;
    };
    void push(uint32_t page);
    // The full bytes of entry i of frame f (prefix restored).
    void entryBytes(const Frame& f, std::size_t i, std::vector<uint8_t>& out) const;
    [[noreturn]] void malformed(uint32_t page, const std::string& why) const;

    Pager* pager_;
    std::string name_;
    std::vector<std::unique_ptr<Frame>> stack_;
    std::unordered_set<uint32_t> visited_;
    IndexEntry entry_;
    std::vector<uint8_t> scratch_;
};

}  // namespace tolvane::jet
