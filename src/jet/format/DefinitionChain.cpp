/*
 * Splits a table definition stream back into page images and counts the pages it needs: the first
 * page takes up to kPageSize bytes as they stand, and each further page gets an 8-byte header
 * followed by up to 4088 definition bytes.
 */
#include "jet/format/DefinitionChain.h"

#include <algorithm>
#include <cstring>

namespace tolvane::jet {

std::size_t definitionPageCount(std::size_t length) {
    constexpr std::size_t carried = kPageSize - tdef::kContinuationHeader;
    if (length <= kPageSize) return 1;
    // For a length of 5000 this gives 1 + (904 + 4087) / 4088 = 2 pages, so the 904 bytes left
    // over from the first page go onto one continuation page.
    return 1 + (length - kPageSize + carried - 1) / carried;
}

std::vector<Bytes> splitDefinition(const Bytes& def, const std::vector<uint32_t>& pages) {
    if (pages.size() != definitionPageCount(def.size())) throw Error("Wrong number of table definition pages");
    constexpr std::size_t header = tdef::kContinuationHeader;
    std::vector<Bytes> out;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Bytes page(kPageSize, 0);
        std::size_t used;  // bytes of the page in use
        if (i == 0) {
            const std::size_t n = std::min(def.size(), kPageSize);
            std::memcpy(page.data(), def.data(), n);
            pos = n;
            used = n;
        } else {
            page[0] = page_type::kTableDefinition;
            page[1] = 0x01;
            const std::size_t n = std::min(def.size() - pos, kPageSize - header);
            std::memcpy(&page[header], &def[pos], n);
            pos += n;
            used = n + header;
        }
        // The last page gets 0 in this field, which is what ends the loop in readDefinitionChain.
        putLe32(&page[tdef::kNextPage], i + 1 < pages.size() ? pages[i + 1] : 0);
        // Its free-space field, as Access fills it in: 8 bytes fewer than the page leaves unused.
        putLe16(&page[2], static_cast<uint16_t>(used + 8 >= kPageSize ? 0 : kPageSize - used - 8));
        out.push_back(std::move(page));
    }
    return out;
}

}  // namespace tolvane::jet
