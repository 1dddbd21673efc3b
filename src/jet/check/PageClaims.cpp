/*
 * Records, for every page of the file, the role it plays and the owner that claims it, reporting
 * pages past the end and pages claimed by two owners, then compares those claims with the global
 * usage map. readMap decodes a usage map row into the pages it lists, the page range it covers
 * and, for a reference map, its bitmap pages. Owner names are kept once in owners_ (index 0 the
 * empty name) and pages store the index. Callers claim pages while checking tables, then call
 * finish once: it settles weak claims and reports pages the global map marks wrongly.
 */
#include "jet/check/PageClaims.h"

#include <algorithm>
#include <unordered_map>

#include "jet/format/DataPage.h"
#include "jet/format/Format.h"
#include "jet/read/UsageMap.h"

namespace tolvane::jet::check {

std::string pageName(uint32_t page) { return "page " + std::to_string(page); }

MapContents readMap(PageSource& pager, uint32_t rowPointer) {
    const UsageMapRow at = UsageMap::locate(pager, rowPointer);
    MapContents m;
    m.rowPage = at.page;
    m.pages = UsageMap::read(pager, rowPointer);  // checks the type and the bitmap pages
    const uint8_t* row = pager.page(at.page) + at.offset;
    if (at.type == usage_map::kInline) {
        // An inline map starts at the page stored after the type byte, eight pages per bitmap
        // byte: a bitmap 4 bytes long starting at 100 covers pages 100 to 131.
        const uint64_t start = le32(row + 1);
        m.covered.emplace_back(start, start + 8 * uint64_t(at.length - usage_map::kInlineBitmap));
    } else {
        m.isReference = true;
        // After the type byte come (length - 1) / 4 bitmap page numbers; slot j covers pages j *
        // kPagesPerBitmapPage up to the next slot's first page.
        for (std::size_t j = 0; j < std::size_t(at.length - 1) / 4; ++j) {
            const uint32_t bitmap = le32(row + 1 + 4 * j);
            // An empty slot has no bitmap page, so its range is not counted as covered.
            if (bitmap == 0) continue;
            m.bitmapPages.push_back(bitmap);
            m.covered.emplace_back(uint64_t(j) * usage_map::kPagesPerBitmapPage,
                                   uint64_t(j + 1) * usage_map::kPagesPerBitmapPage);
        }
    }
    return m;
}

PageClaims::PageClaims(PageSource& pager, Problems& problems)
    : pager_(pager), problems_(problems), roles_(pager.pageCount(), PageRole::None), ownerOf_(pager.pageCount(), 0),
      owners_{""} {}

uint32_t PageClaims::ownerIndex(const std::string& owner) {
    // Owners come in runs (a table's pages one after another): look at the last first.
    if (owners_.back() == owner) return uint32_t(owners_.size() - 1);
    // Owners match by name, so two claims under the same string share one index.
    const auto it = std::find(owners_.begin(), owners_.end(), owner);
    if (it != owners_.end()) return uint32_t(it - owners_.begin());
    owners_.push_back(owner);
    return uint32_t(owners_.size() - 1);
}

bool PageClaims::claim(uint32_t page, PageRole role, const std::string& owner, const std::string& referrer) {
    if (page >= roles_.size()) {
        problems_.add(ProblemKind::PageOwners, referrer,
                      "names " + pageName(page) + ", past the end of the file (" + std::to_string(roles_.size()) +
                          " pages)");
        return false;
    }
    const uint32_t who = ownerIndex(owner);
    if (roles_[page] == PageRole::None) {
        roles_[page] = role;
        ownerOf_[page] = who;
        return true;
    }
    // A repeated claim by the same owner and role succeeds; a usage map row page is shared by many
    // maps and may be claimed by any of them.
    if (roles_[page] == role && (ownerOf_[page] == who || role == PageRole::MapRows)) return true;
    // On a conflict the first claimant keeps the page.
    problems_.add(ProblemKind::PageOwners, pageName(page),
                  "belongs to " + owners_[ownerOf_[page]] + " but is also used by " + owner);
    return false;
}

void PageClaims::claimWeakly(uint32_t page, const std::string& owner) {
    // Nothing is claimed now: finish gives the page to this owner only if no other claim took it;
    // pages past the end are dropped without a problem.
    if (page < roles_.size()) weak_.emplace_back(page, ownerIndex(owner));
}

std::vector<uint32_t> PageClaims::claimMap(uint32_t rowPointer, const std::string& owner) {
    const std::string what = "the usage map of " + owner;
    MapContents m;
    try {
        m = readMap(pager_, rowPointer);
    } catch (const Error& e) {
        problems_.add(ProblemKind::Unreadable, owner, "its usage map cannot be read: " + std::string(e.what()));
        // An unreadable map yields no pages, so its owner's pages are then judged only by other
        // claims.
        return {};
    }
    // Claimed under the shared owner "usage maps", so maps sharing a row page do not conflict.
    claim(m.rowPage, PageRole::MapRows, "usage maps", what);
    for (uint32_t b : m.bitmapPages) claim(b, PageRole::MapBitmap, what, what);
    std::vector<uint32_t> inside;
    inside.reserve(m.pages.size());
    // Pages past the end are reported and dropped, so the returned pages can index roles_.
    for (uint32_t p : m.pages) {
        if (p < roles_.size()) {
            inside.push_back(p);
        } else {
            problems_.add(ProblemKind::PageOwners, owner,
                          "its usage map names " + pageName(p) + ", past the end of the file (" +
                              std::to_string(roles_.size()) + " pages)");
        }
    }
    return inside;
}

void PageClaims::finish(const std::vector<std::pair<uint32_t, std::string>>& tables) {
    // The first weak claim on an unclaimed page wins, since later ones find its role set.
    for (const auto& [page, who] : weak_) {
        if (roles_[page] == PageRole::None) {
            roles_[page] = PageRole::LeftInIndexMap;
            ownerOf_[page] = who;
        }
    }
    const std::string globalMap = "the global usage map";
    MapContents global;
    try {
        global = readMap(pager_, makeRowPointer(kGlobalUsageMapPage, 0));
    } catch (const Error& e) {
        problems_.add(ProblemKind::Unreadable, pageName(kGlobalUsageMapPage),
                      "the global usage map cannot be read: " + std::string(e.what()));
        // Without the global map, no page can be judged free or in use, so the page checks are
        // skipped.
        return;
    }
    for (uint32_t b : global.bitmapPages) claim(b, PageRole::MapBitmap, globalMap, globalMap);
    const uint32_t n = pageCount();
    std::vector<bool> free(n, false), covered(n, false);
    // Pages the global map lists are treated as free.
    for (uint32_t p : global.pages)
        if (p < n) free[p] = true;
    // Only pages inside a covered range can be reported as in use without an owner.
    for (const auto& [first, last] : global.covered)
        for (uint64_t p = first; p < last && p < n; ++p) covered[p] = true;
    std::unordered_map<uint32_t, std::string> tableAt(tables.begin(), tables.end());
    auto isBlank = [](const uint8_t* page) {
        for (std::size_t i = 0; i < kPageSize; ++i)
            if (page[i]) return false;
        return true;
    };

    for (uint32_t p = 0; p < n; ++p) {
        const PageRole role = roles_[p];
        if (role == PageRole::LeftInIndexMap) {
            // A page left in an index's map but outside its tree must be free.
            if (covered[p] && !free[p]) {
                problems_.add(ProblemKind::UsageMap, globalMap,
                              pageName(p) + " is in the usage map of " + owner(p) +
                                  " but neither in its tree nor marked free");
            }
        } else if (role != PageRole::None) {
            if (free[p]) {
                problems_.add(ProblemKind::UsageMap, globalMap, "marks " + pageName(p) + " free, but it belongs to " + owner(p));
            }
        } else if (covered[p] && !free[p]) {
            const uint8_t* bytes = pager_.page(p);
            if (isBlank(bytes)) continue;  // Access grows files by blank pages it marks used
            // Access's own object storage (MSysAccessObjects) names long-value
            // pages from inside its binary data, where no reader can follow.
            if (le32(bytes + data_page::kOwner) == data_page::kLongValueOwner) continue;
            // tableAt is keyed by definition page, which a data or index page stores as its owner.
            const auto table = tableAt.find(le32(bytes + data_page::kOwner));
            if (bytes[0] == page_type::kData && table != tableAt.end()) {
                problems_.add(ProblemKind::UsageMap, "table " + table->second,
                              "its usage map does not list its data " + pageName(p));
            } else if ((bytes[0] == page_type::kIndexLeaf || bytes[0] == page_type::kIndexNode) &&
                       table != tableAt.end()) {
                problems_.add(ProblemKind::UsageMap, "table " + table->second,
                              "no index tree reaches its index " + pageName(p));
            } else {
                problems_.add(ProblemKind::UsageMap, globalMap,
                              "marks " + pageName(p) + " in use, but nothing refers to it (page type " +
                                  std::to_string(bytes[0]) + ")");
            }
        }
    }
}

}  // namespace tolvane::jet::check
