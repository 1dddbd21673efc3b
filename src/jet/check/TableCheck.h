#pragma once
// TableCheck: everything about one table: its definition and usage maps, its
// pages, its rows (each decoded), the stored row count and AutoNumber, and
// each index against the rows (order, every entry naming a live row with
// that row's key, every live row in the index).
#include <string>

#include "jet/read/Database.h"
#include "jet/check/PageClaims.h"
#include "jet/check/Problems.h"

namespace tolvane::jet::check {

void checkTable(const Database& db, const CatalogEntry& entry, PageClaims& claims, Problems& problems);

}  // namespace tolvane::jet::check
