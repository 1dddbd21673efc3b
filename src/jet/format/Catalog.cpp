/*
 * Finds a table object in the catalog by name, preferring exact spelling to a match that differs
 * only in ASCII letter case.
 */
#include "jet/format/Catalog.h"

namespace tolvane::jet {

bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

const CatalogEntry* findTable(const std::vector<CatalogEntry>& catalog, const std::string& name) {
    for (const CatalogEntry& e : catalog)
        if (e.isTable() && e.name == name) return &e;
    // Runs only after the exact pass has searched the whole catalog, so an exact match wins even
    // if listed later.
    for (const CatalogEntry& e : catalog)
        if (e.isTable() && sameIgnoringAsciiCase(e.name, name)) return &e;
    return nullptr;
}

}  // namespace tolvane::jet
