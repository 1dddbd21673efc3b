#pragma once
// Usage maps: which pages belong to a table, an index or a long-value column
// (bit = 1: page in the map), and the global map on page 1 that tells which
// pages of the file are in use (bit = 1: page free).
//
// A map is a row on a data page. Inline (type 0): start page + bitmap, bit i
// for page start + i. Reference (type 1): 4-byte numbers of bitmap pages
// (type 0x05), page j covering pages 32736 j .. 32736 j + 32735.
//
// Rules followed when a map must grow (what Access itself writes):
//  - a table or index map keeps its row length; a page outside its window
//    moves the window (start a multiple of 8) if every page still fits,
//    otherwise the row becomes a reference map with the same length;
//  - the global map stays inline at start 0 and is lengthened by 4 bytes per
//    32 pages while page 1 has room (files up to 32032 pages); beyond that it
//    becomes a 69-byte reference map with a bitmap page for every range up
//    to the end of the file. Pages past the end of the file are marked free.
#include "jet/write/PageStore.h"

#include <vector>

namespace tolvane::jet::write {


class UsageMaps {
public:
    explicit UsageMaps(PageStore& store) : store_(store) {}

    void add(std::uint32_t mapRow, std::uint32_t page);
    void remove(std::uint32_t mapRow, std::uint32_t page);
    std::vector<std::uint32_t> pages(std::uint32_t mapRow);

    // Appends a page to the file and marks it used in the global map.
    std::uint32_t allocatePage();
    void freePage(std::uint32_t page);

private:
    struct Row {
        std::uint8_t* bytes;
        std::size_t length;
    };
    Row rowForWrite(std::uint32_t mapRow);
    void setGlobal(std::uint32_t page, bool free);
    void rewriteGlobalInline(std::size_t newBitmapBytes);
    void convertGlobalToReference();
    std::uint32_t newMapPage(bool allFree);

    PageStore& store_;
};

}  // namespace tolvane::jet::write
