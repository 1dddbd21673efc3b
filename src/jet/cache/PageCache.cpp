#include "jet/cache/PageCache.h"

#include "jet/format/Layout.h"

namespace tolvane::jet {

// Twice the buckets needed: look-ups in a full cache stay one probe.
PageCache::PageCache(std::size_t expected) { table_.reserve(2 * expected); }

PageCache::Entry* PageCache::findInTable(std::uint32_t n) {
    const auto it = table_.find(n);
    if (it == table_.end()) {
        ++stats_.misses;
        return nullptr;
    }
    ++stats_.hits;
    if (it->second != lru_.begin()) lru_.splice(lru_.begin(), lru_, it->second);
    remember(*it->second);
    return last_;
}

PageCache::Entry& PageCache::insert(std::uint32_t n) {
    assert(!contains(n));
    Buffer bytes;
    if (spares_.empty()) {
        bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kPageSize);
    } else {
        bytes = std::move(spares_.back());
        spares_.pop_back();
    }
    lru_.push_front(Entry{n, false, false, std::move(bytes)});
    // The table's node is allocated too: should that fail (out of memory),
    // the entry goes again, so the two still name the same pages.
    try {
        table_.emplace(n, lru_.begin());
    } catch (...) {
        lru_.pop_front();  // its buffer is freed, which allocates nothing
        throw;
    }
    remember(lru_.front());
    assert(table_.size() == lru_.size());
    return lru_.front();
}

void PageCache::drop(std::uint32_t n) {
    const auto it = table_.find(n);
    if (it == table_.end()) return;
    Entry& e = *it->second;
    unpin(e);
    forgetIfLast(e);
    spares_.push_back(std::move(e.bytes));
    lru_.erase(it->second);
    table_.erase(it);
}

void PageCache::clear() {
    checkInvariants();
    lastNumber_ = kNoPage;
    last_ = nullptr;
    pinned_ = 0;
    table_.clear();
    lru_.clear();
    spares_.clear();
}

void PageCache::checkInvariants() const {
#ifndef NDEBUG
    assert(table_.size() == lru_.size());
    assert(last_ == nullptr ? lastNumber_ == kNoPage : (!lru_.empty() && last_ == &lru_.front() && last_->number == lastNumber_));
    std::size_t pinned = 0;
    for (auto it = lru_.begin(); it != lru_.end(); ++it) {
        const auto found = table_.find(it->number);
        assert(found != table_.end() && found->second == it);
        assert(it->bytes != nullptr);
        (void)found;
        pinned += it->pinned ? 1 : 0;
    }
    assert(pinned == pinned_);
    for (const Buffer& b : spares_) assert(b != nullptr), (void)b;
#endif
}

}  // namespace tolvane::jet
