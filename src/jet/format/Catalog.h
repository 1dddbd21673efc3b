#pragma once
// The system catalog (MSysObjects, whose definition is page 2) as reading
// and writing both see it: a table object has Type 1 (low 7 bits) and its
// definition on page Id & 0x00FFFFFF; user tables are the tables without
// the system flags 0x80000002. Names compare exactly first, then without
// regard to the case of ASCII letters (the same in every locale; the other
// bytes of a UTF-8 name stay as they are).
#include <cstdint>
#include <string>
#include <vector>

#include "jet/format/RowLocation.h"
#include "jet/format/Layout.h"

namespace tolvane::jet {

struct CatalogEntry {
    int32_t id = 0;
    int32_t parentId = 0;
    std::string name;
    int16_t type = 0;
    uint32_t flags = 0;
    RowLocation location;  // of its MSysObjects row

    bool isTable() const { return (type & 0x7F) == catalog::kTypeTable; }
    bool isSystem() const { return (flags & catalog::kSystemFlags) != 0; }
    bool isUserTable() const { return isTable() && !isSystem(); }
    uint32_t definitionPage() const { return uint32_t(id) & 0x00FFFFFF; }
};

bool sameIgnoringAsciiCase(const std::string& a, const std::string& b);

// The table object named `name` (exact spelling first, then any case);
// nullptr when there is none.
const CatalogEntry* findTable(const std::vector<CatalogEntry>& catalog, const std::string& name);

}  // namespace tolvane::jet
