#pragma once
// One index tree (B-tree of index pages) of a table.
//
// The page layout is the format layer's (format/IndexPage.h), which also
// decodes existing pages; this writer encodes them. An intermediate entry
// carries the last entry of that child's subtree. An intermediate page with
// two or more children names the last one only in its tail field.
//
// Tree invariants kept by every change: entries strictly ascending by (key,
// row pointer) within a page and along each level; each level linked
// through prev/next; the root page never moves (it is named in the TDEF).
#include "jet/write/KeyBytes.h"
#include "jet/write/UsageMaps.h"

#include <array>
#include <functional>

namespace tolvane::jet::write {

struct IndexEntry {
    KeyBytes key;
    std::uint32_t row = 0;    // data page << 8 | row number
    std::uint32_t child = 0;  // intermediate pages only
};

struct IndexNode {
    std::uint32_t page = 0;
    bool leaf = true;
    std::uint32_t prev = 0, next = 0, tail = 0;
    std::uint8_t unknown26 = 0;
    std::vector<IndexEntry> entries;
    bool dirty = false;
    // Bytes of all entries without a shared prefix, kept up to date by
    // plain leaf insertions; any other change clears sizeKnown.
    std::size_t plainBytes = 0;
    bool sizeKnown = false;
};

// Decoded index pages of every tree of one table. Nodes stay decoded while
// in use and are encoded back into their pages when evicted or by
// encodeIntoCache(). A reference to a node stays valid for the next
// kCapacity - 1 node accesses.
class IndexNodeCache {
public:
    static constexpr std::size_t kCapacity = 64;
    IndexNodeCache(PageStore& store, std::uint32_t tdefPage) : store_(store), tdefPage_(tdefPage) {}
    IndexNode& get(std::uint32_t page);
    IndexNode& create(std::uint32_t page, bool leaf);
    void encodeIntoCache();  // every changed node into the page store's cache
    std::uint32_t pageCount() const { return store_.pageCount(); }

private:
    struct Held {
        IndexNode node;
        std::list<std::uint32_t>::iterator lru;
    };
    void encode(const IndexNode& node);
    void makeRoom();
    void remember(std::uint32_t page, Held& held);
    // The nodes asked for last (each tree's right-edge leaf, row after
    // row), found without a hash look-up; cleared whenever a node leaves.
    struct Recent {
        std::uint32_t page = 0;
        Held* held = nullptr;
    };
    static constexpr std::size_t kRecent = 4;
    std::array<Recent, kRecent> recent_{};
    std::size_t nextRecent_ = 0;
    PageStore& store_;
    std::uint32_t tdefPage_;
    std::unordered_map<std::uint32_t, Held> nodes_;
    std::list<std::uint32_t> lru_;
    std::uint8_t image_[kPageSize];
    Bytes keyScratch_;  // one key as decoded, before it becomes KeyBytes
};

class IndexTree {
public:
    IndexTree(IndexNodeCache& nodes, UsageMaps& maps, std::uint32_t rootPage, std::uint32_t mapRow)
        : nodes_(nodes), maps_(maps), root_(rootPage), mapRow_(mapRow) {}

    void insert(const Bytes& key, std::uint32_t row);
    // Removes the entry; false when it is not in the tree.
    bool remove(const Bytes& key, std::uint32_t row);
    // Whether some entry has exactly these key bytes.
    bool containsKey(const Bytes& key);
    // Whether the entry (key, row) is in the tree.
    bool containsEntry(const Bytes& key, std::uint32_t row);
    // Every leaf entry in order, following the leaf chain.
    void forEach(const std::function<void(const IndexEntry&)>& visit);

private:
    struct Step {
        std::uint32_t page;
        std::size_t index;  // position of the child taken (entries.size() = tail)
    };
    std::vector<Step> descend(const Bytes& key, std::uint32_t row);
    void split(std::vector<Step>& path, std::size_t level, bool appending);
    void updateBound(std::vector<Step>& path, std::size_t level);
    IndexEntry boundOf(std::uint32_t page);

    IndexNodeCache& nodes_;
    UsageMaps& maps_;
    std::uint32_t root_;
    std::uint32_t mapRow_;
    // The largest entry and the path to it, known after an entry was added
    // at the right edge and until any other change: ascending keys (an
    // AutoNumber) then need neither a search nor a lookup.
    bool rightKnown_ = false;
    Bytes maxKey_;
    std::uint32_t maxRow_ = 0;
    std::vector<Step> rightPath_;
    // Every intermediate page on rightPath_ reaches the right edge through
    // its tail field, so an append below it changes no stored bound.
    bool rightInTails_ = false;
    std::vector<Step> pathToRightEdge();
};


// Writes the page image of a node (`page` holds kPageSize bytes).
void encodeIndexPage(const IndexNode& node, std::uint32_t tdefPage, std::uint8_t* page);
// Order of entries: key bytes (a prefix sorts first), then data page, then row.
int compareEntries(const std::uint8_t* aKey, std::size_t aLength, std::uint32_t aRow, const std::uint8_t* bKey,
                   std::size_t bLength, std::uint32_t bRow);
inline int compareEntries(const Bytes& aKey, std::uint32_t aRow, const Bytes& bKey, std::uint32_t bRow) {
    return compareEntries(aKey.data(), aKey.size(), aRow, bKey.data(), bKey.size(), bRow);
}

// Index key bytes of one column value: 7F + value for ascending columns, 80 +
// inverted value for descending ones; a NULL is the single byte 00 (FF).
Bytes longKey(std::int32_t v, bool ascending = true);
Bytes textKey(const std::string& utf8, bool ascending = true);
Bytes nullKey(bool ascending = true);

}  // namespace tolvane::jet::write
