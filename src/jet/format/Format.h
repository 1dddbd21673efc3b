#pragma once
// The Jet 4 format layer in one include: byte order, the format's fixed
// numbers and the column types (all defined under format/).
#include <cstring>
#include <string>

#include "jet/Error.h"
#include "jet/format/Coding.h"
#include "jet/format/ColumnType.h"
#include "jet/format/Layout.h"
