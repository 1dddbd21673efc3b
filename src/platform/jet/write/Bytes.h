#pragma once
// The writer's names for the format layer's byte strings and page size
// (platform/jet/format/Coding.h, Layout.h).
#include <cstring>
#include <string>

#include "platform/jet/format/Coding.h"
#include "platform/jet/format/Layout.h"

namespace tolvane::jet::write {

using jet::Bytes;
using jet::kPageSize;

}  // namespace tolvane::jet::write
