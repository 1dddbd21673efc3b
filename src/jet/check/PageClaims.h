#pragma once
// PageClaims: who refers to each page of the file, and whether that agrees
// with the pages themselves and with the global usage map (page 1, row 0:
// bit set = page free).
//
// The check claims every page it reaches for one owner: the header, the
// global map, a table's definition pages, its data pages, pages holding
// usage-map rows, bitmap pages of reference maps, index pages, long-value
// pages. A page claimed by two different owners is a problem (pages of
// usage-map rows are shared by design). Pages left in an index's usage map
// after they left its tree are claimed weakly: they must be marked free.
// finish() then compares every page with the global map and looks at the
// pages nobody claimed.
#include <cstdint>
#include <string>
#include <vector>

#include "jet/cache/Pager.h"
#include "jet/check/Problems.h"

namespace tolvane::jet::check {

enum class PageRole : uint8_t {
    None,
    Header,
    GlobalMap,
    TableDefinition,
    TableData,
    MapRows,
    MapBitmap,
    IndexPage,
    LongValue,
    LeftInIndexMap,  // weak: in an index's usage map, no longer in its tree
};

// The pages a usage map names, and the bitmap pages of a reference map.
struct MapContents {
    std::vector<uint32_t> pages;
    std::vector<uint32_t> bitmapPages;
    uint32_t rowPage = 0;   // page holding the map row
    bool isReference = false;
    // Pages the map describes at all (inline: its window; reference: the
    // ranges of its bitmap pages).
    std::vector<std::pair<uint64_t, uint64_t>> covered;  // [first, last)
};
// Reads the map that `rowPointer` names; throws Error when it cannot.
MapContents readMap(PageSource& pager, uint32_t rowPointer);

class PageClaims {
public:
    PageClaims(PageSource& pager, Problems& problems);

    uint32_t pageCount() const { return uint32_t(roles_.size()); }
    // Claims `page` for `owner` (a name for people, "table Hash"). False
    // when the page lies past the end of the file or already belongs to
    // another owner (both reported, as by `referrer`).
    bool claim(uint32_t page, PageRole role, const std::string& owner, const std::string& referrer);
    // A page that must be free in the global map unless someone else owns it.
    void claimWeakly(uint32_t page, const std::string& owner);
    // The pages of a usage map row and its bitmap pages, claimed; the pages
    // it names are returned (those inside the file).
    std::vector<uint32_t> claimMap(uint32_t rowPointer, const std::string& owner);
    const std::string& owner(uint32_t page) const { return owners_[ownerOf_[page]]; }

    // Compares with the global map; reports pages in use that nobody claims.
    // `tables`: each table's definition page and name, to say whose an
    // unclaimed data or index page is.
    void finish(const std::vector<std::pair<uint32_t, std::string>>& tables);

private:
    uint32_t ownerIndex(const std::string& owner);

    PageSource& pager_;
    Problems& problems_;
    std::vector<PageRole> roles_;
    std::vector<uint32_t> ownerOf_;
    std::vector<std::string> owners_;
    std::vector<std::pair<uint32_t, uint32_t>> weak_;  // page, owner index
};

std::string pageName(uint32_t page);

}  // namespace tolvane::jet::check
