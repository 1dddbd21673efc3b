#pragma once
// The writer's names for the format layer's byte strings and page size
// (jet/format/Coding.h, Layout.h).
#include <cstring>
#include <string>

#include "jet/format/Coding.h"
#include "jet/format/Layout.h"

namespace tolvane::jet::write {

using jet::Bytes;
using jet::kPageSize;

}  // namespace tolvane::jet::write
