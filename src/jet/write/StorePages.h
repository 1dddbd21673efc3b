#pragma once
// The writer's page store as a page source for the reader's code: the
// writer finds, scans and walks tables and the catalog through read/ (one
// row cursor, one overflow rule, one catalog reader), over the pages as
// they stand in its cache, changes not yet committed included.
#include "jet/cache/PageSource.h"
#include "jet/write/PageStore.h"

namespace tolvane::jet::write {

class StorePages final : public PageSource {
public:
    explicit StorePages(PageStore& store) : store_(store) {}
    const std::uint8_t* page(std::uint32_t n) override { return store_.read(n); }
    std::uint32_t pageCount() const override { return store_.pageCount(); }

private:
    PageStore& store_;
};

}  // namespace tolvane::jet::write
