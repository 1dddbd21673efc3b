/*
 * Throws an Error that names the row's page and slot and gives the reason.
 */
#include "jet/format/StoredRow.h"

#include "jet/Error.h"

namespace tolvane::jet {

void StoredRow::malformed(const std::string& why) const { throw Error(where_.toString() + " is malformed: " + why); }

}  // namespace tolvane::jet
