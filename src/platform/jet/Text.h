#pragma once
// Stored text: the format layer's codec (platform/jet/format/Text.h).
#include "platform/jet/format/Text.h"
