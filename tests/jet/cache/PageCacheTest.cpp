// The page-cache core under both caches: which entries an eviction takes
// and in what order, pinned entries staying, buffers coming back as spares,
// and the last-page fast path never handing out an entry that is gone.
#include <gtest/gtest.h>

#include <vector>

#include "jet/cache/PageCache.h"

namespace tolvane::jet {
namespace {

void insertAll(PageCache& cache, std::initializer_list<std::uint32_t> pages) {
    for (std::uint32_t n : pages) cache.insert(n).bytes[0] = static_cast<std::uint8_t>(n);
}

// Order: most recently found or inserted last to go; pinned entries are
// passed over however old, and the `keep` newest stay.
TEST(PageCache, EvictsTheLeastRecentlyUsedUnpinnedEntriesOldestFirst) {
    PageCache cache(8);
    insertAll(cache, {1, 2, 3, 4, 5, 6});
    ASSERT_NE(cache.find(2), nullptr);  // 2 becomes the newest
    cache.pin(*cache.find(1));          // 1 is the newest now, and pinned
    ASSERT_NE(cache.find(6), nullptr);
    // Newest first: 6 1 2 5 4 3.
    std::vector<std::uint32_t> gone;
    EXPECT_EQ(cache.evictOldest(3, [&](PageCache::Entry& e) { gone.push_back(e.number); }), 3u);
    EXPECT_EQ(gone, (std::vector<std::uint32_t>{3, 4, 5}));
    EXPECT_EQ(cache.size(), 3u);
    for (std::uint32_t n : {6u, 1u, 2u}) EXPECT_TRUE(cache.contains(n)) << n;

    // Only the pinned entry is left once everything else goes; unpinned, it goes too.
    gone.clear();
    cache.evictOldest(0, [&](PageCache::Entry& e) { gone.push_back(e.number); });
    EXPECT_EQ(gone, (std::vector<std::uint32_t>{2, 6}));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.pinned(), 1u);
    cache.unpin(*cache.find(1));
    cache.evictOldest(0, [](PageCache::Entry&) {});
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.stats().evicted, 6u);
    cache.checkInvariants();
}

// An evicted or dropped entry's buffer is the next insert's; one the taker
// moves out is not.
TEST(PageCache, BuffersOfEntriesThatLeaveAreReusedUnlessTaken) {
    PageCache cache(4);
    insertAll(cache, {10, 11, 12});
    const std::uint8_t* of10 = cache.find(10)->bytes.get();
    const std::uint8_t* of11 = cache.find(11)->bytes.get();
    PageCache::Buffer taken;
    cache.evictOldest(1, [&](PageCache::Entry& e) {
        if (e.number == 10) taken = std::move(e.bytes);  // as the writer hands a changed page to its thread
    });
    EXPECT_EQ(taken.get(), of10);
    ASSERT_EQ(cache.spares().size(), 1u);  // 12's
    cache.drop(11);
    EXPECT_EQ(cache.spares().size(), 2u);
    EXPECT_EQ(cache.insert(20).bytes.get(), of11);  // the last buffer to leave comes back first
    cache.insert(21);
    EXPECT_FALSE(cache.hasSpare());
    cache.spares().push_back(std::move(taken));  // the thread gives it back
    EXPECT_EQ(cache.insert(22).bytes.get(), of10);
    cache.checkInvariants();
}

// The page asked for last is found without a look-up; it survives evictions
// of older pages with its bytes where they were, and once it is gone a
// find() is a miss, never the old entry.
TEST(PageCache, TheLastPageFastPathStaysValidAcrossEvictions) {
    PageCache cache(4);
    insertAll(cache, {1, 2, 3});
    PageCache::Entry* three = cache.find(3);
    const std::uint8_t* bytes = three->bytes.get();
    cache.evictOldest(1, [](PageCache::Entry&) {});
    EXPECT_EQ(cache.find(3), three);
    EXPECT_EQ(cache.find(3)->bytes.get(), bytes);
    EXPECT_EQ(cache.find(3)->bytes[0], 3);

    cache.drop(3);
    EXPECT_EQ(cache.find(3), nullptr);
    insertAll(cache, {4, 5});
    cache.evictOldest(0, [](PageCache::Entry&) {});  // the last page itself goes
    EXPECT_EQ(cache.find(5), nullptr);
    EXPECT_EQ(cache.stats().misses, 2u);
    EXPECT_EQ(cache.stats().hits, 4u);
    cache.checkInvariants();
}

}  // namespace
}  // namespace tolvane::jet
