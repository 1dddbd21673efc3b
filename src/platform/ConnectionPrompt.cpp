/*
 * runConnectionPrompt returns the string it was given, unchanged.
 */
#include "platform/ConnectionPrompt.h"

namespace tolvane::platform {

QString runConnectionPrompt(const QString& initial) { return initial; }

}  // namespace tolvane::platform
