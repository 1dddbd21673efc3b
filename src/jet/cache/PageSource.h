#pragma once
// Where the reader's code gets its pages: the reader's own cache (Pager) or
// the writer's (write/StorePages over write/PageStore), so that finding,
// scanning and walking a table are one code whichever of them asks.
//
// A pointer from page() stays valid until the source's capacity minus one
// other distinct pages have been touched; asking for a page at or past
// pageCount() raises an Error naming it.
#include <cstdint>

namespace tolvane::jet {

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual const uint8_t* page(uint32_t n) = 0;
    virtual uint32_t pageCount() const = 0;
};

}  // namespace tolvane::jet
