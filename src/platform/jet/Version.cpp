#include "platform/jet/Version.h"
