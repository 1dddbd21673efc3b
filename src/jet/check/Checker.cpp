#include "jet/check/Checker.h"

#include <cstring>
#include <set>

#include "jet/read/Database.h"
#include "jet/read/UsageMap.h"
#include "jet/check/PageClaims.h"
#include "jet/check/TableCheck.h"

namespace tolvane::jet::check {

namespace {

// A file cut inside a page has lost part of a commit (or more): the writer
// refuses it, and so does the check.
void checkFileSize(const std::filesystem::path& path, file::Env& env, Problems& problems) {
    std::unique_ptr<file::File> f;
    std::uint64_t bytes = 0;
    if (env.open(path, file::OpenMode::Read, f) != 0 || f->size(bytes) != 0) return;  // the reader has it open
    if (bytes % kPageSize != 0) {
        problems.add(ProblemKind::Unreadable, "the file",
                     "its size (" + std::to_string(bytes) + " bytes) is not a whole number of pages: it ends in " +
                         std::to_string(bytes % kPageSize) + " bytes of a partial page");
    }
}

// The reader takes page 0 by its first bytes and version; the writer also
// wants its format name there.
void checkHeaderName(Pager& pager, Problems& problems) {
    static constexpr char kName[] = "Standard Jet DB";
    const uint8_t* page = pager.page(kHeaderPage);
    if (std::memcmp(page + 4, kName, sizeof kName - 1) != 0)
        problems.add(ProblemKind::Unreadable, "the database header", "it does not hold the name \"Standard Jet DB\"");
}

// Row 0 of page 1 is the map of every page of the file: an inline or a
// reference map, at least as long as an inline map's header and bitmap.
void checkGlobalMapRow(Pager& pager, Problems& problems) {
    try {
        const UsageMapRow global = UsageMap::locate(pager, makeRowPointer(kGlobalUsageMapPage, 0));
        if (global.length < usage_map::kInlineBitmap ||
            (global.type != usage_map::kInline && global.type != usage_map::kReference))
            problems.add(ProblemKind::Unreadable, "the global usage map", "its row on page 1 is malformed");
    } catch (const Error& e) {
        problems.add(ProblemKind::Unreadable, "the global usage map", e.what());
    }
}

}  // namespace

CheckResult checkDatabase(const std::filesystem::path& path, file::Env& env) {
    const Database db = Database::open(path, OpenMode::ReadOnly, env);
    Problems problems;
    PageClaims claims(db.pager(), problems);
    claims.claim(kHeaderPage, PageRole::Header, "the database header", "the file");
    claims.claim(kGlobalUsageMapPage, PageRole::GlobalMap, "the global usage map", "the file");
    checkFileSize(path, env, problems);
    checkHeaderName(db.pager(), problems);
    if (claims.pageCount() > kGlobalUsageMapPage && db.pager().page(kGlobalUsageMapPage)[0] != page_type::kData) {
        problems.add(ProblemKind::PageType, pageName(kGlobalUsageMapPage), "is not a data page");
    } else {
        checkGlobalMapRow(db.pager(), problems);
    }

    // Every table of the catalog, the catalog itself included, once.
    std::vector<CatalogEntry> tables;
    std::set<uint32_t> seen;
    CatalogEntry catalogEntry;
    catalogEntry.name = "MSysObjects";
    catalogEntry.id = int32_t(kCatalogDefinitionPage);
    catalogEntry.type = catalog::kTypeTable;
    tables.push_back(catalogEntry);
    seen.insert(kCatalogDefinitionPage);
    for (const CatalogEntry& e : db.catalog()) {
        if (e.isTable() && seen.insert(e.definitionPage()).second) tables.push_back(e);
    }
    std::vector<std::pair<uint32_t, std::string>> byPage;
    for (const CatalogEntry& e : tables) {
        if (e.definitionPage() >= claims.pageCount()) {
            problems.add(ProblemKind::PageOwners, "table " + e.name,
                         "its definition is on " + pageName(e.definitionPage()) + ", past the end of the file");
            continue;
        }
        byPage.emplace_back(e.definitionPage(), e.name);
        checkTable(db, e, claims, problems);
    }
    try {
        claims.finish(byPage);
    } catch (const Error& e) {
        problems.add(ProblemKind::Unreadable, "", e.what());
    }
    return CheckResult{problems.take()};
}

}  // namespace tolvane::jet::check
