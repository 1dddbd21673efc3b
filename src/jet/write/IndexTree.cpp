#include "jet/write/IndexTree.h"

#include "jet/Error.h"
#include "jet/format/IndexKeyColumn.h"
#include "jet/format/IndexPage.h"
#include "jet/format/Text.h"

#include <algorithm>

namespace tolvane::jet::write {

int compareEntries(const std::uint8_t* ak, std::size_t an, std::uint32_t ar, const std::uint8_t* bk, std::size_t bn,
                   std::uint32_t br) {
    const std::size_t n = std::min(an, bn);
    if (int c = n ? std::memcmp(ak, bk, n) : 0) return c < 0 ? -1 : 1;
    if (an != bn) return an < bn ? -1 : 1;
    // Row pointers sort by page, then row.
    if (ar != br) return (ar >> 8) != (br >> 8) ? ((ar >> 8) < (br >> 8) ? -1 : 1) : ((ar & 0xFF) < (br & 0xFF) ? -1 : 1);
    return 0;
}

namespace {

// Keys held by entries and keys passed in compare alike.
template <class A, class B>
int compare(const A& ak, std::uint32_t ar, const B& bk, std::uint32_t br) {
    return compareEntries(ak.data(), ak.size(), ar, bk.data(), bk.size(), br);
}

std::size_t entrySize(const IndexEntry& e, bool leaf) {
    return e.key.size() + (leaf ? index_page::kLeafPointer : index_page::kNodePointer);
}

// Shared prefix that the page stores once: common to the first and last key.
std::size_t sharedPrefix(const IndexNode& n) {
    if (n.entries.size() < 2) return 0;
    const KeyBytes& a = n.entries.front().key;
    const KeyBytes& b = n.entries.back().key;
    std::size_t p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
    return p;
}

std::size_t encodedSize(const IndexNode& n, std::size_t prefix) {
    std::size_t total = 0;
    for (const auto& e : n.entries) total += entrySize(e, n.leaf);
    if (!n.entries.empty()) total -= prefix * (n.entries.size() - 1);
    return total;
}

bool fits(IndexNode& n) {
    if (!n.sizeKnown) {
        n.plainBytes = encodedSize(n, 0);
        n.sizeKnown = true;
    }
    if (n.plainBytes <= index_page::kMaxEntryBytes) return true;
    const std::size_t saved = n.entries.empty() ? 0 : sharedPrefix(n) * (n.entries.size() - 1);
    return n.plainBytes - saved <= index_page::kMaxEntryBytes;
}

}  // namespace

Bytes longKey(std::int32_t v, bool ascending) {
    Bytes k(kLongKeyColumnSize);
    putLongKeyColumn(k.data(), static_cast<std::uint32_t>(v), ascending);
    return k;
}

Bytes textKey(const std::string& utf8, bool ascending) {
    if (!ascending) throw Error("Descending text indexes are not supported");
    Bytes k{kKeyAscending};
    appendBytes(k, generalTextSortKey(utf8));
    return k;
}

Bytes nullKey(bool ascending) { return Bytes{nullKeyColumn(ascending)}; }

// ---- node cache --------------------------------------------------------

IndexNode& IndexNodeCache::get(std::uint32_t page) {
    for (const Recent& r : recent_)
        if (r.held && r.page == page) {
            if (r.held->lru != lru_.begin()) lru_.splice(lru_.begin(), lru_, r.held->lru);
            return r.held->node;
        }
    auto it = nodes_.find(page);
    if (it != nodes_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        remember(page, it->second);
        return it->second.node;
    }
    makeRoom();
    // The reader's decoding and checks, and what the tree's changes rely
    // on besides: pointers inside the file, the page of this table, its
    // entries in order.
    const IndexPage decoded(store_.read(page), page, store_.pageCount());
    const auto malformed = [&](const std::string& why) {
        throw Error("index page " + std::to_string(page) + " is malformed: " + why);
    };
    if (decoded.owner() != tdefPage_) malformed("it belongs to another table");
    IndexNode n;
    n.page = page;
    n.leaf = decoded.leaf();
    n.prev = decoded.prev();
    n.next = decoded.next();
    n.tail = decoded.tail();
    n.unknown26 = decoded.unknown26();
    n.entries.resize(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        IndexEntry& e = n.entries[i];
        decoded.key(i, keyScratch_);
        e.key.assign(keyScratch_.data(), keyScratch_.data() + keyScratch_.size());
        e.row = decoded.rowPointer(i);
        if (!n.leaf) e.child = decoded.child(i);
        if (i > 0 && compare(n.entries[i - 1].key, n.entries[i - 1].row, e.key, e.row) >= 0)
            malformed("its entries are out of order");
    }
    lru_.push_front(page);
    auto& held = nodes_[page];
    held.node = std::move(n);
    held.lru = lru_.begin();
    remember(page, held);
    return held.node;
}

void IndexNodeCache::remember(std::uint32_t page, Held& held) {
    recent_[nextRecent_] = {page, &held};
    nextRecent_ = (nextRecent_ + 1) % kRecent;
}

IndexNode& IndexNodeCache::create(std::uint32_t page, bool leaf) {
    makeRoom();
    lru_.push_front(page);
    auto& held = nodes_[page];
    held.node = IndexNode{};
    held.node.page = page;
    held.node.leaf = leaf;
    held.node.dirty = true;
    held.node.sizeKnown = true;
    held.lru = lru_.begin();
    remember(page, held);
    return held.node;
}

void IndexNodeCache::makeRoom() {
    while (nodes_.size() >= kCapacity) {
        recent_ = {};
        const std::uint32_t victim = lru_.back();
        auto it = nodes_.find(victim);
        if (it->second.node.dirty) encode(it->second.node);
        nodes_.erase(it);
        lru_.pop_back();
    }
}

void IndexNodeCache::encodeIntoCache() {
    for (auto& [page, held] : nodes_)
        if (held.node.dirty) {
            encode(held.node);
            held.node.dirty = false;
        }
}

void encodeIndexPage(const IndexNode& n, std::uint32_t tdefPage, std::uint8_t* p) {
    std::size_t prefix = 0;
    if (encodedSize(n, 0) > index_page::kMaxEntryBytes) prefix = sharedPrefix(n);
    const std::size_t size = encodedSize(n, prefix);
    if (size > index_page::kMaxEntryBytes) throw Error("Index page overflow");
    std::memset(p, 0, kPageSize);
    p[0] = n.leaf ? page_type::kIndexLeaf : page_type::kIndexNode;
    p[1] = 0x01;
    putLe16(p + index_page::kFreeSpace, static_cast<std::uint32_t>(index_page::kMaxEntryBytes - size));
    putLe32(p + index_page::kOwner, tdefPage);
    putLe32(p + index_page::kPrevPage, n.prev);
    putLe32(p + index_page::kNextPage, n.next);
    putLe32(p + index_page::kTailPage, n.leaf ? 0 : n.tail);
    putLe16(p + index_page::kPrefixLength, static_cast<std::uint32_t>(prefix));
    p[index_page::kUnknown26] = n.unknown26;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
        const IndexEntry& e = n.entries[i];
        const std::size_t skip = i == 0 ? 0 : prefix;
        std::uint8_t* out = p + index_page::kEntries + at;
        std::memcpy(out, e.key.data() + skip, e.key.size() - skip);
        out += e.key.size() - skip;
        putBe24(out, e.row >> 8);
        out[3] = static_cast<std::uint8_t>(e.row);
        if (!n.leaf) putBe32(out + index_page::kLeafPointer, e.child);
        at += entrySize(e, n.leaf) - skip;
        p[index_page::kEntryBitmap + at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
    }
}

// The page image is rebuilt whole, so an evicted page need not be read
// back; it is built aside first, so that a node that does not fit leaves the
// page as it was.
void IndexNodeCache::encode(const IndexNode& n) {
    encodeIndexPage(n, tdefPage_, image_);
    std::memcpy(store_.changeAll(n.page), image_, kPageSize);
}

// ---- tree --------------------------------------------------------------

std::vector<IndexTree::Step> IndexTree::descend(const Bytes& key, std::uint32_t row) {
    std::vector<Step> path;
    std::uint32_t page = root_;
    // The entries of the parent around the child taken: every entry of the
    // child lies above `low` and not above `high`, or the tree is damaged.
    struct Bound {
        bool known = false;
        Bytes key;
        std::uint32_t row = 0;
        void set(const IndexEntry& e) {
            known = true;
            key.assign(e.key.data(), e.key.data() + e.key.size());
            row = e.row;
        }
    } low, high;
    for (int depth = 0;; ++depth) {
        if (depth > 32) throw Error("Index tree too deep (damaged)");
        IndexNode& n = nodes_.get(page);
        if (!n.entries.empty()) {
            const IndexEntry& first = n.entries.front();
            const IndexEntry& last = n.entries.back();
            if ((low.known && compare(first.key, first.row, low.key, low.row) <= 0) ||
                (high.known && compare(last.key, last.row, high.key, high.row) > 0))
                throw Error("index page " + std::to_string(page) + " is malformed: its entries lie outside the range its parent gives");
        }
        // First entry not below the wanted one.
        auto it = std::lower_bound(n.entries.begin(), n.entries.end(), 0, [&](const IndexEntry& e, int) {
            return compare(e.key, e.row, key, row) < 0;
        });
        const std::size_t index = static_cast<std::size_t>(it - n.entries.begin());
        path.push_back({page, index});
        if (n.leaf) return path;
        if (index < n.entries.size()) {
            if (index > 0) low.set(n.entries[index - 1]);
            high.set(n.entries[index]);
            page = n.entries[index].child;
        } else if (n.tail) {
            if (!n.entries.empty()) low.set(n.entries.back());
            page = n.tail;
        } else if (!n.entries.empty()) {
            path.back().index = n.entries.size() - 1;
            if (n.entries.size() > 1) low.set(n.entries[n.entries.size() - 2]);
            high.set(n.entries.back());
            page = n.entries.back().child;
        } else {
            throw Error("Empty intermediate index page " + std::to_string(page));
        }
    }
}

IndexEntry IndexTree::boundOf(std::uint32_t page) {
    for (int depth = 0; depth < 32; ++depth) {
        IndexNode& n = nodes_.get(page);
        if (n.leaf || !n.tail) {
            if (n.entries.empty()) return {};
            IndexEntry e = n.entries.back();
            e.child = 0;
            return e;
        }
        page = n.tail;
    }
    throw Error("Index tree too deep (damaged)");
}

// After the last entry below path[level] changed, rewrite the entries that
// carry it on the levels above.
void IndexTree::updateBound(std::vector<Step>& path, std::size_t level) {
    while (level > 0) {
        IndexNode& parent = nodes_.get(path[level - 1].page);
        const std::size_t i = path[level - 1].index;
        if (i >= parent.entries.size()) {
            --level;  // a tail child: nothing stored here, but the parent's own bound moved
            continue;
        }
        const IndexEntry b = boundOf(path[level].page);
        IndexEntry& e = parent.entries[i];
        if (e.key == b.key && e.row == b.row) return;
        e.key = b.key;
        e.row = b.row;
        parent.dirty = true;
        parent.sizeKnown = false;
        if (i + 1 != parent.entries.size() || parent.tail) return;
        --level;
    }
}

std::vector<IndexTree::Step> IndexTree::pathToRightEdge() {
    std::vector<Step> path = rightPath_;
    for (auto& step : path) {
        const IndexNode& n = nodes_.get(step.page);
        step.index = (n.leaf || n.tail || n.entries.empty()) ? n.entries.size() : n.entries.size() - 1;
    }
    return path;
}

void IndexTree::insert(const Bytes& key, std::uint32_t row) {
    const bool beyondAll = rightKnown_ && compare(key, row, maxKey_, maxRow_) > 0;
    if (beyondAll && rightInTails_) {
        // Appending to a right-edge leaf that has room: no bound above it
        // is stored in an entry and nothing splits, so the entry is all
        // that changes.
        IndexNode& leaf = nodes_.get(rightPath_.back().page);
        const std::size_t plain = leaf.plainBytes + key.size() + index_page::kLeafPointer;
        // What fits() would say once the entry is in: the plain size, or
        // that less the prefix the first key shares with this last one.
        const auto fitsWithEntry = [&] {
            if (plain <= index_page::kMaxEntryBytes) return true;
            if (leaf.entries.empty()) return false;
            const KeyBytes& first = leaf.entries.front().key;
            std::size_t p = 0;
            while (p < first.size() && p < key.size() && first[p] == key[p]) ++p;
            return plain - p * leaf.entries.size() <= index_page::kMaxEntryBytes;
        };
        if (leaf.leaf && leaf.next == 0 && leaf.sizeKnown && fitsWithEntry()) {
            leaf.entries.push_back(IndexEntry{key, row, 0});
            leaf.dirty = true;
            leaf.plainBytes = plain;
            maxKey_ = key;
            maxRow_ = row;
            return;
        }
    }
    std::vector<Step> path = beyondAll ? pathToRightEdge() : descend(key, row);
    IndexNode& leaf = nodes_.get(path.back().page);
    const std::size_t at = path.back().index;
    if (at < leaf.entries.size() && compare(leaf.entries[at].key, leaf.entries[at].row, key, row) == 0) return;
    const bool appending = at == leaf.entries.size() && leaf.next == 0;
    leaf.entries.insert(leaf.entries.begin() + static_cast<std::ptrdiff_t>(at), IndexEntry{key, row, 0});
    leaf.dirty = true;
    leaf.plainBytes += key.size() + index_page::kLeafPointer;
    if (at + 1 == leaf.entries.size()) updateBound(path, path.size() - 1);
    for (std::size_t level = path.size(); level-- > 0;) {
        IndexNode& n = nodes_.get(path[level].page);
        if (fits(n)) break;
        split(path, level, appending);
    }
    if (appending) {
        rightKnown_ = true;
        maxKey_ = key;
        maxRow_ = row;
        rightPath_ = std::move(path);
        rightInTails_ = true;
        for (std::size_t level = 0; level + 1 < rightPath_.size(); ++level)
            if (!nodes_.get(rightPath_[level].page).tail) rightInTails_ = false;
    } else {
        rightKnown_ = false;
    }
}

namespace {

// Normal form of an intermediate page: one child is stored as an entry; two
// or more name the last child in the tail field instead.
void normalise(IndexNode& n) {
    if (n.leaf) return;
    if (!n.tail && n.entries.size() >= 2) {
        n.tail = n.entries.back().child;
        n.entries.pop_back();
    }
}

}  // namespace

// Splits the over-full page path[level]: a new page takes the lower part
// and is linked in before it; the parent receives an entry for the new page.
// When entries arrive in ascending order at the right edge, the new page
// takes everything but the last entry, so that full pages stay full.
void IndexTree::split(std::vector<Step>& path, std::size_t level, bool appending) {
    if (level == 0) {
        // The root keeps its page: its content moves down into a new child.
        const std::uint32_t childPage = maps_.allocatePage();
        maps_.add(mapRow_, childPage);
        IndexNode moved = nodes_.get(root_);
        moved.page = childPage;
        moved.prev = moved.next = 0;
        moved.dirty = true;
        const IndexEntry bound = moved.leaf || !moved.tail ? moved.entries.back() : boundOf(moved.tail);
        nodes_.create(childPage, moved.leaf) = std::move(moved);
        IndexNode& r = nodes_.get(root_);
        r.leaf = false;
        r.entries.assign(1, IndexEntry{bound.key, bound.row, childPage});
        r.tail = 0;
        r.dirty = true;
        r.sizeKnown = false;
        path.insert(path.begin() + 1, Step{childPage, path[0].index});
        path[0].index = 0;
        level = 1;
    }
    const std::uint32_t fullPage = path[level].page;
    const std::size_t n = nodes_.get(fullPage).entries.size();
    const std::size_t k = appending ? n - 1 : (n + 1) / 2;
    const std::uint32_t newPage = maps_.allocatePage();
    maps_.add(mapRow_, newPage);
    IndexNode& left = nodes_.create(newPage, nodes_.get(fullPage).leaf);
    IndexNode& right = nodes_.get(fullPage);
    if (k + 1 == n) {
        // All but the last entry move: hand the whole array over, and the
        // full page starts again with room for as many.
        IndexEntry last = std::move(right.entries.back());
        right.entries.pop_back();
        left.entries = std::move(right.entries);
        right.entries = {};
        right.entries.reserve(left.entries.capacity());
        right.entries.push_back(std::move(last));
    } else {
        left.entries.assign(std::make_move_iterator(right.entries.begin()),
                            std::make_move_iterator(right.entries.begin() + static_cast<std::ptrdiff_t>(k)));
        right.entries.erase(right.entries.begin(), right.entries.begin() + static_cast<std::ptrdiff_t>(k));
    }
    right.dirty = true;
    right.sizeKnown = left.sizeKnown = false;
    IndexEntry leftBound = left.entries.back();  // an entry for a child carries that child's bound
    leftBound.child = newPage;
    normalise(left);
    left.prev = right.prev;
    left.next = fullPage;
    left.unknown26 = right.unknown26;
    right.prev = newPage;
    if (left.prev) {
        IndexNode& before = nodes_.get(left.prev);
        before.next = newPage;
        before.dirty = true;
    }
    if (path[level].index >= k) {
        path[level].index -= k;
    } else {
        path[level].page = newPage;
    }
    IndexNode& parent = nodes_.get(path[level - 1].page);
    const std::size_t at = std::min(path[level - 1].index, parent.entries.size());
    parent.entries.insert(parent.entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(leftBound));
    normalise(parent);
    parent.dirty = true;
    parent.sizeKnown = false;
    const bool wentLeft = path[level].page == newPage;
    if (wentLeft) path[level - 1].index = at;
    else path[level - 1].index = parent.tail == fullPage ? parent.entries.size() : at + 1;
}

bool IndexTree::remove(const Bytes& key, std::uint32_t row) {
    rightKnown_ = false;
    std::vector<Step> path = descend(key, row);
    {
        IndexNode& leaf = nodes_.get(path.back().page);
        const std::size_t at = path.back().index;
        if (at >= leaf.entries.size() || compare(leaf.entries[at].key, leaf.entries[at].row, key, row) != 0) return false;
        leaf.entries.erase(leaf.entries.begin() + static_cast<std::ptrdiff_t>(at));
        leaf.dirty = true;
        leaf.sizeKnown = false;
    }
    for (std::size_t level = path.size() - 1;; --level) {
        IndexNode& n = nodes_.get(path[level].page);
        const bool empty = n.entries.empty() && !(!n.leaf && n.tail);
        if (!empty || level == 0) {
            if (empty) {  // the root of an empty tree is an empty leaf
                n.leaf = true;
                n.tail = 0;
                n.dirty = true;
            }
            updateBound(path, level);
            return true;
        }
        // An emptied page other than the root leaves its level and the tree.
        const std::uint32_t gone = n.page, prev = n.prev, next = n.next;
        if (prev) { IndexNode& p = nodes_.get(prev); p.next = next; p.dirty = true; }
        if (next) { IndexNode& q = nodes_.get(next); q.prev = prev; q.dirty = true; }
        maps_.freePage(gone);
        IndexNode& parent = nodes_.get(path[level - 1].page);
        const std::size_t i = path[level - 1].index;
        if (i < parent.entries.size()) parent.entries.erase(parent.entries.begin() + static_cast<std::ptrdiff_t>(i));
        else parent.tail = 0;
        normalise(parent);
        if (parent.tail && parent.entries.empty()) {
            const IndexEntry b = boundOf(parent.tail);
            parent.entries.push_back(IndexEntry{b.key, b.row, parent.tail});
            parent.tail = 0;
        }
        parent.dirty = true;
        parent.sizeKnown = false;
        path.resize(level);
    }
}

bool IndexTree::containsEntry(const Bytes& key, std::uint32_t row) {
    const std::vector<Step> path = descend(key, row);
    const IndexNode& leaf = nodes_.get(path.back().page);
    const std::size_t at = path.back().index;
    return at < leaf.entries.size() && compare(leaf.entries[at].key, leaf.entries[at].row, key, row) == 0;
}

bool IndexTree::containsKey(const Bytes& key) {
    if (rightKnown_ && compare(key, 0, maxKey_, 0xFFFFFFFF) > 0) return false;
    std::vector<Step> path = descend(key, 0);
    std::uint32_t page = path.back().page;
    std::size_t i = path.back().index;
    for (int hops = 0; hops < 2 && page; ++hops) {
        IndexNode& n = nodes_.get(page);
        if (i < n.entries.size()) return n.entries[i].key == key;
        page = n.next;
        i = 0;
    }
    return false;
}

void IndexTree::forEach(const std::function<void(const IndexEntry&)>& visit) {
    std::uint32_t page = root_;
    for (int depth = 0; depth < 32; ++depth) {
        IndexNode& n = nodes_.get(page);
        if (n.leaf) break;
        page = n.entries.empty() ? n.tail : n.entries.front().child;
    }
    for (std::size_t visited = 0; page; ++visited) {
        if (visited > nodes_.pageCount()) throw Error("index page " + std::to_string(page) + " is malformed: its level links in a circle");
        IndexNode& n = nodes_.get(page);
        const std::uint32_t next = n.next;
        for (const auto& e : n.entries) visit(e);
        page = next;
    }
}

}  // namespace tolvane::jet::write
