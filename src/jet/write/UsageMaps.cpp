/*
 * Edits usage-map rows in place through the page store. A map row is found by its row pointer and
 * changed either as an inline window (type 0) or as a list of bitmap-page numbers (type 1). After
 * any call that may read or append other pages, the row is fetched again, since a pointer held
 * into a cached page may go stale. add and remove serve the per-object maps. allocatePage and
 * freePage go through setGlobal, which loops on row 0 of page 1, widening the inline bitmap or
 * converting it to reference form before setting the bit.
 */
#include "jet/write/UsageMaps.h"

#include <cstring>

#include "jet/Error.h"
#include "jet/format/UsageBitmap.h"
#include "jet/write/DataPageEdit.h"

#include <algorithm>

namespace tolvane::jet::write {

namespace {

// Length of the global map's reference row: a type byte plus 17 four-byte bitmap-page numbers, so
// it reaches 17 × 32736 pages.
constexpr std::size_t kStandardRow = 69;
constexpr std::size_t kPage1Header = 18;  // 14-byte data header + two slots

}  // namespace

// The returned pointer lies inside a page obtained from change(), so callers re-fetch it after
// anything that may touch other pages.
UsageMaps::Row UsageMaps::rowForWrite(std::uint32_t mapRow) {
    std::uint8_t* page = store_.change(rowPointerPage(mapRow));
    const RowSpan span = rowSpan(page, rowPointerPage(mapRow), rowPointerRow(mapRow));
    if (span.length < usage_map::kInlineBitmap) throw Error(usageMapName(mapRow) + " is malformed: too short");
    return {page + span.start, span.length};
}

// A bitmap page for a reference map. For the global map (allFree) every
// bit starts as "free"; the caller stores the page in its slot and then
// marks the page itself used, so that its own bit lands on a page that is
// already reachable.
std::uint32_t UsageMaps::newMapPage(bool allFree) {
    const std::uint32_t page = store_.append();
    std::uint8_t* p = store_.change(page);
    p[0] = 0x05;
    p[1] = 0x01;
    // A new page of a per-object map is marked used in the global map at once.
    if (allFree) std::memset(p + 4, 0xFF, kPageSize - 4);
    else setGlobal(page, false);
    return page;
}

std::vector<std::uint32_t> UsageMaps::pages(std::uint32_t mapRow) {
    const std::uint8_t* page = store_.read(rowPointerPage(mapRow));
    const RowSpan span = rowSpan(page, rowPointerPage(mapRow), rowPointerRow(mapRow));
    if (span.length < usage_map::kInlineBitmap) throw Error(usageMapName(mapRow) + " is malformed: too short");
    const Bytes row(page + span.start, page + span.start + span.length);  // reading bitmap pages may evict its page
    std::vector<std::uint32_t> out;
    forEachUsageMapPage(
        mapRow, row.data(), row.size(), [&](std::uint32_t mapPage) { return store_.read(mapPage); },
        [&](std::uint64_t p) {
            // A map that names a page past the end of the file is treated as corrupt, not skipped.
            if (p >= store_.pageCount())
                throw Error(usageMapName(mapRow) + " names page " + std::to_string(p) + ", past the end of the file");
            out.push_back(static_cast<std::uint32_t>(p));
        });
    return out;
}

void UsageMaps::add(std::uint32_t mapRow, std::uint32_t page) {
    Row r = rowForWrite(mapRow);
    if (r.bytes[0] == 0) {
        const std::uint32_t start = le32(r.bytes + 1);
        const std::size_t capacity = (r.length - usage_map::kInlineBitmap) * 8;
        // Example: start 40 and 8 bitmap bytes give capacity 64, so page 100 sets bit 60. The
        // first test keeps the unsigned subtraction from wrapping.
        if (page >= start && page - start < capacity) {
            setUsageBit(r.bytes + usage_map::kInlineBitmap, page - start, true);
            return;
        }
        std::vector<std::uint32_t> all = pages(mapRow);
        all.push_back(page);
        const auto [lo, hi] = std::minmax_element(all.begin(), all.end());
        // The new window starts at the lowest page rounded down to a multiple of 8; for example,
        // 45 gives 40.
        const std::uint32_t newStart = *lo / 8 * 8;
        // pages() read bitmap pages, so the earlier row pointer may no longer be valid.
        r = rowForWrite(mapRow);
        if (*hi - newStart < capacity) {
            std::memset(r.bytes + 1, 0, r.length - 1);
            putLe32(r.bytes + 1, newStart);
            for (std::uint32_t p : all) setUsageBit(r.bytes + usage_map::kInlineBitmap, p - newStart, true);
            return;
        }
        // Too wide for one window: same row, reference form.
        std::memset(r.bytes, 0, r.length);
        r.bytes[0] = 1;
        // Each page is added again, now by the reference path, which creates bitmap pages as
        // needed.
        for (std::uint32_t p : all) add(mapRow, p);
        return;
    }
    if (r.bytes[0] != 1) throw Error("Unknown usage map type " + std::to_string(r.bytes[0]));
    // Example: page 70000 falls in slot 2 (2 × 32736 = 65472), at bit 4528 of that bitmap page.
    const std::size_t slot = page / usage_map::kPagesPerBitmapPage;
    if (slot >= (r.length - 1) / 4) throw Error("Page " + std::to_string(page) + " lies beyond the reach of a usage map");
    std::uint32_t mp = le32(r.bytes + 1 + 4 * slot);
    if (mp == 0) {
        mp = newMapPage(false);
        // newMapPage appended a page and edited the global map, so the row is fetched again.
        r = rowForWrite(mapRow);
        putLe32(r.bytes + 1 + 4 * slot, mp);
    }
    // The bitmap starts after the page's 4-byte header.
    setUsageBit(store_.change(mp) + 4, page % usage_map::kPagesPerBitmapPage, true);
}

void UsageMaps::remove(std::uint32_t mapRow, std::uint32_t page) {
    Row r = rowForWrite(mapRow);
    if (r.bytes[0] == 0) {
        const std::uint32_t start = le32(r.bytes + 1);
        // A page outside the window or in an empty slot is not in the map, so nothing is cleared
        // and no error is raised.
        if (page >= start && page - start < (r.length - usage_map::kInlineBitmap) * 8)
            setUsageBit(r.bytes + usage_map::kInlineBitmap, page - start, false);
        return;
    }
    const std::size_t slot = page / usage_map::kPagesPerBitmapPage;
    if (slot >= (r.length - 1) / 4) return;
    const std::uint32_t mp = le32(r.bytes + 1 + 4 * slot);
    if (mp != 0) setUsageBit(store_.change(mp) + 4, page % usage_map::kPagesPerBitmapPage, false);
}

std::uint32_t UsageMaps::allocatePage() {
    const std::uint32_t page = store_.append();
    setGlobal(page, false);
    return page;
}

void UsageMaps::freePage(std::uint32_t page) { setGlobal(page, true); }

// Page 1 holds the global map (row 0) and a second map row (row 1) whose
// bytes are kept as they are.
void UsageMaps::setGlobal(std::uint32_t page, bool free) {
    for (;;) {
        Row r = rowForWrite(makeRowPointer(1, 0));
        if (r.bytes[0] == 0) {
            const std::uint32_t start = le32(r.bytes + 1);
            const std::size_t capacity = (r.length - usage_map::kInlineBitmap) * 8;
            if (page < start) return;  // before a moved window: not described
            if (page - start < capacity) {
                setUsageBit(r.bytes + usage_map::kInlineBitmap, page - start, free);
                return;
            }
            // The bitmap grows in 4-byte steps of 32 pages. With start 0 and page 300, it becomes
            // (300 / 32 + 1) × 4 = 40 bytes, covering pages 0 to 319.
            const std::size_t wanted = ((page - start) / 32 + 1) * 4;
            const std::uint8_t* p1 = store_.read(1);
            const std::size_t row1 = rowSpan(p1, 1, 1).length;
            // The new row 0 must fit beside row 1 and the page header; otherwise the map switches
            // to reference form.
            if (kPage1Header + row1 + usage_map::kInlineBitmap + wanted <= kPageSize) rewriteGlobalInline(wanted);
            else convertGlobalToReference();
            // The loop runs again on the rewritten row, where the page now fits or the reference
            // path applies.
            continue;
        }
        const std::size_t slot = page / usage_map::kPagesPerBitmapPage;
        if (slot >= (r.length - 1) / 4) throw Error("The database has grown beyond its page map");
        std::uint32_t mp = le32(r.bytes + 1 + 4 * slot);
        if (mp == 0) {
            mp = newMapPage(true);
            r = rowForWrite(makeRowPointer(1, 0));
            putLe32(r.bytes + 1 + 4 * slot, mp);
            // The new bitmap page marks its own bit used; if it lies in the same range, the slot
            // just stored serves it. The loop then sets the original page's bit.
            setGlobal(mp, false);
            continue;
        }
        setUsageBit(store_.change(mp) + 4, page % usage_map::kPagesPerBitmapPage, free);
        return;
    }
}

void UsageMaps::rewriteGlobalInline(std::size_t bitmapBytes) {
    std::uint8_t* p1 = store_.change(1);
    const RowSpan s0 = rowSpan(p1, 1, 0), s1 = rowSpan(p1, 1, 1);
    Bytes row0(p1 + s0.start, p1 + s0.start + s0.length);
    const Bytes row1(p1 + s1.start, p1 + s1.start + s1.length);
    const std::size_t oldBits = (row0.size() - usage_map::kInlineBitmap) * 8;
    row0.resize(usage_map::kInlineBitmap + bitmapBytes, 0);
    for (std::size_t i = oldBits; i < bitmapBytes * 8; ++i) setUsageBit(&row0[usage_map::kInlineBitmap], i, true);  // not yet in the file: free
    // The page is emptied and both rows are added again in order, so row 0 and row 1 keep their
    // row numbers.
    std::memset(p1 + data_page::kRowTable, 0, kPageSize - data_page::kRowTable);
    putLe16(p1 + 12, 0);
    putLe16(p1 + 2, kPageSize - data_page::kRowTable);
    addRow(p1, row0.data(), row0.size());
    addRow(p1, row1.data(), row1.size());
}

void UsageMaps::convertGlobalToReference() {
    std::uint8_t* p1 = store_.change(1);
    const RowSpan s0 = rowSpan(p1, 1, 0), s1 = rowSpan(p1, 1, 1);
    const Bytes old(p1 + s0.start, p1 + s0.start + s0.length);
    const Bytes row1(p1 + s1.start, p1 + s1.start + s1.length);
    // The old window's start, used below to carry the old bits into the bitmap pages.
    const std::uint32_t start = le32(&old[1]);
    Bytes row0(kStandardRow, 0);
    row0[0] = 1;
    std::memset(p1 + data_page::kRowTable, 0, kPageSize - data_page::kRowTable);
    putLe16(p1 + 12, 0);
    putLe16(p1 + 2, kPageSize - data_page::kRowTable);
    addRow(p1, row0.data(), row0.size());
    addRow(p1, row1.data(), row1.size());
    // Every range up to the end of the file gets its bitmap page; the old
    // inline bits are carried over.
    const std::uint32_t filePages = store_.pageCount();
    // This pass only forces each range's bitmap page into existence; the next loop sets the real
    // values. Bitmap pages appended here lie past filePages and mark themselves used.
    for (std::uint32_t first = 0; first < filePages; first += usage_map::kPagesPerBitmapPage) setGlobal(first, first == 0 ? false : true);
    for (std::uint32_t p = 0; p < filePages; ++p) {
        // Pages the old window did not cover are recorded as used.
        const bool wasFree = p >= start && p - start < (old.size() - usage_map::kInlineBitmap) * 8 && usageBit(&old[usage_map::kInlineBitmap], p - start);
        setGlobal(p, wasFree);
    }
}

}  // namespace tolvane::jet::write
