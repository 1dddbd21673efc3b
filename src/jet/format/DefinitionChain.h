#pragma once
// The pages of a table definition, joined into one byte stream as reading
// and writing both take it (and split into pages again when written): the first page whole, then bytes 8.. of every
// continuation page; the stream is cut to the stored length (garbage after
// it is not part of the definition). A page that is not a table definition,
// a chain that loops, or a stored length below the fixed header is an Error
// naming the page.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "jet/Error.h"
#include "jet/format/Coding.h"
#include "jet/format/Layout.h"

namespace tolvane::jet {

struct DefinitionChain {
    Bytes bytes;                  // at most the stored length; shorter when the pages end first
    std::vector<uint32_t> pages;  // first page first
    uint32_t storedLength = 0;
};

// pageOf(n) gives the kPageSize bytes of page n.
template <class PageOf>
DefinitionChain readDefinitionChain(uint32_t firstPage, PageOf&& pageOf) {
    DefinitionChain chain;
    std::unordered_set<uint32_t> seen;
    for (uint32_t n = firstPage;;) {
        if (!seen.insert(n).second) {
            throw Error("table definition at page " + std::to_string(firstPage) + " is malformed: page " +
                        std::to_string(n) + " continues it twice");
        }
        const uint8_t* p = pageOf(n);
        if (p[0] != page_type::kTableDefinition) {
            throw Error("page " + std::to_string(n) + " is not a table definition (page type " + std::to_string(p[0]) + ")");
        }
        if (chain.pages.empty()) chain.bytes.assign(p, p + kPageSize);
        else chain.bytes.insert(chain.bytes.end(), p + tdef::kContinuationHeader, p + kPageSize);
        chain.pages.push_back(n);
        n = le32(p + tdef::kNextPage);
        if (n == 0) break;
    }
    chain.storedLength = le32(chain.bytes.data() + tdef::kLength);
    if (chain.storedLength < tdef::kVariablePart) {
        throw Error("table definition at page " + std::to_string(firstPage) + " is malformed: its length " +
                    std::to_string(chain.storedLength) + " is too small");
    }
    if (chain.storedLength < chain.bytes.size()) chain.bytes.resize(chain.storedLength);
    return chain;
}

// The inverse: splits a definition stream into pages, the first page whole,
// each further page carrying the next bytes from its offset 8. `pages` are
// the page numbers to use, one per page needed (definitionPageCount() tells
// how many).
std::size_t definitionPageCount(std::size_t definitionLength);
std::vector<Bytes> splitDefinition(const Bytes& definition, const std::vector<uint32_t>& pages);

}  // namespace tolvane::jet
