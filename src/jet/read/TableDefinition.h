#pragma once
// A table definition read through the reader's page cache: its pages
// joined (format/DefinitionChain.h), then parsed (format/TableDefinition.h).
#include <cstdint>

#include "jet/cache/PageSource.h"
#include "jet/format/TableDefinition.h"

namespace tolvane::jet {

// Throws Error naming the page when the chain or the definition is malformed.
TableDefinition readTableDefinition(PageSource& pages, uint32_t firstPage);

}  // namespace tolvane::jet
