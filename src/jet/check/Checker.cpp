#include "jet/check/Checker.h"

#include <set>

#include "jet/read/Database.h"
#include "jet/check/PageClaims.h"
#include "jet/check/TableCheck.h"

namespace tolvane::jet::check {

CheckResult checkDatabase(const std::string& path, file::Env& env) {
    const Database db = Database::open(path, OpenMode::ReadOnly, env);
    Problems problems;
    PageClaims claims(db.pager(), problems);
    claims.claim(kHeaderPage, PageRole::Header, "the database header", "the file");
    claims.claim(kGlobalUsageMapPage, PageRole::GlobalMap, "the global usage map", "the file");
    if (claims.pageCount() > kGlobalUsageMapPage && db.pager().page(kGlobalUsageMapPage)[0] != page_type::kData) {
        problems.add(ProblemKind::PageType, pageName(kGlobalUsageMapPage), "is not a data page");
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
