#pragma once
// Jet 4 storage engine: the page size and format numbers live in Format.h.
#include "platform/jet/Format.h"
