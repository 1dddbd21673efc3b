#pragma once
// PageCache: the pages of one file held in memory, in least recently used
// order, with their buffers pooled. It is the core of both of the engine's
// caches, which are policies over it: the reader's Pager (read-only,
// bounded, read-ahead of runs) and the writer's PageStore (changed pages,
// commit order, write-back of appended pages on a thread). It does no I/O:
// a policy asks it for a page, fills the entries it inserts, marks the
// pages that must stay, and says when to evict and where evicted pages go.
//
// Invariants (asserted in Debug builds; checkInvariants() walks them all):
//  * The page table and the LRU order hold the same entries, one per page,
//    each entry with its own buffer of kPageSize bytes.
//  * LRU order is most recently used first: find() that hits and insert()
//    put their page first.
//  * Last-page fast path: the page found or inserted last is remembered with
//    its entry, so that asking for it again (a scan, an insert, row after
//    row on one page) costs one comparison. It is always the first in the LRU
//    order, and is forgotten when its entry leaves.
//  * Pinned entries are never evicted; pinned() counts them.
//  * Validity: an entry and its bytes stay where they are until the entry is
//    evicted, dropped or the cache cleared. evictOldest(keep, ...) leaves the
//    `keep` most recently used entries (and every pinned one), so a pointer
//    into an entry stays valid while its page is among the `keep` most
//    recently used, whatever the policy does between.
//  * Buffers of entries that leave go to the spares unless the policy takes
//    them as they are evicted; insert() reuses a spare before it allocates.
//    A cache that evicts as it inserts allocates no buffers once warm.
//  * stats() counts look-ups that hit and that missed, and entries evicted.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tolvane::jet {

class PageCache {
public:
    using Buffer = std::unique_ptr<std::uint8_t[]>;
    struct Entry {
        std::uint32_t number;
        bool pinned = false;   // never evicted (pin()/unpin() keep the count)
        bool changed = false;  // the policy's mark (the writer: changed since the last commit); carried, never read here
        Buffer bytes;          // kPageSize bytes; moved out only by an evictOldest() taker
    };
    struct Stats {
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;
        std::uint64_t evicted = 0;
    };

    // `expected`: the most entries the policy will hold at once (sizes the table).
    explicit PageCache(std::size_t expected);
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    // Page n's entry, made the most recently used; nullptr when it is not
    // cached (a miss, which the policy loads and insert()s).
    Entry* find(std::uint32_t n) {
        if (n == lastNumber_) {
            ++stats_.hits;
            return last_;
        }
        return findInTable(n);
    }
    // Whether page n is cached, without touching the order or the counts.
    bool contains(std::uint32_t n) const { return table_.find(n) != table_.end(); }
    // A new entry for page n, which must not be cached, as the most recently
    // used; its bytes are undefined until the policy fills them.
    Entry& insert(std::uint32_t n);
    // Forgets page n if it is cached (a load that failed); its buffer becomes a spare.
    void drop(std::uint32_t n);

    void pin(Entry& e) {
        if (!e.pinned) ++pinned_;
        e.pinned = true;
    }
    void unpin(Entry& e) {
        if (e.pinned) --pinned_;
        e.pinned = false;
    }
    std::size_t pinned() const { return pinned_; }

    // Evicts the least recently used unpinned entries until at most `keep`
    // remain (or only pinned ones are left), oldest first. take(Entry&) sees
    // each before it goes and may move its bytes out; bytes it leaves become
    // spares. Returns how many went.
    template <class Take>
    std::size_t evictOldest(std::size_t keep, Take&& take);

    // Every entry, in no particular order (commit walks the changed ones).
    template <class Visit>
    void forEach(Visit&& visit) {
        for (Entry& e : lru_) visit(e);
    }

    // Buffers for reuse. A policy whose evicted buffers come back later (the
    // page writer's) returns them here.
    bool hasSpare() const { return !spares_.empty(); }
    std::vector<Buffer>& spares() { return spares_; }

    // Forgets every entry and spare.
    void clear();

    std::size_t size() const { return lru_.size(); }
    const Stats& stats() const { return stats_; }
    // Walks the whole cache and asserts every invariant above (Debug builds).
    void checkInvariants() const;

private:
    using Lru = std::list<Entry>;  // front = most recently used
    static constexpr std::uint32_t kNoPage = 0xFFFFFFFFu;  // above every page number (they have 3 bytes)

    Entry* findInTable(std::uint32_t n);
    void remember(Entry& e) {
        lastNumber_ = e.number;
        last_ = &e;
    }
    void forgetIfLast(const Entry& e) {
        if (last_ == &e) {
            lastNumber_ = kNoPage;
            last_ = nullptr;
        }
    }

    Lru lru_;
    std::unordered_map<std::uint32_t, Lru::iterator> table_;
    std::vector<Buffer> spares_;
    std::uint32_t lastNumber_ = kNoPage;
    Entry* last_ = nullptr;
    std::size_t pinned_ = 0;
    Stats stats_;
};

template <class Take>
std::size_t PageCache::evictOldest(std::size_t keep, Take&& take) {
    if (lru_.size() <= keep) return 0;
    std::size_t gone = 0;
    for (auto it = lru_.end(); lru_.size() > keep && it != lru_.begin();) {
        --it;
        if (it->pinned) continue;
        take(*it);
        if (it->bytes) spares_.push_back(std::move(it->bytes));
        forgetIfLast(*it);
        table_.erase(it->number);
        it = lru_.erase(it);  // the next older entry, already passed; --it goes on to the newer one
        ++gone;
    }
    stats_.evicted += gone;
    assert(table_.size() == lru_.size());
    if (gone > 1) checkInvariants();  // batches only: a cache evicting one page per insert stays O(1) per insert
    return gone;
}

}  // namespace tolvane::jet
