/*
 * Joins a table definition's page chain through the page cache, parses the joined bytes, then
 * records the chain's page numbers on the result.
 */
#include "jet/read/TableDefinition.h"
#include "jet/Error.h"

#include "jet/format/DefinitionChain.h"

namespace tolvane::jet {

TableDefinition readTableDefinition(PageSource& pages, uint32_t firstPage) {
    DefinitionChain chain = readDefinitionChain(firstPage, [&](uint32_t n) { return pages.page(n); });
    TableDefinition def = TableDefinition::parse(chain.bytes, firstPage);
    def.pages = std::move(chain.pages);
    return def;
}

}  // namespace tolvane::jet
