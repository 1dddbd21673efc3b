#pragma once
// The integer conversion that reads the version document.
#include <QStringView>
#include <cstdint>
#include <optional>

namespace tolvane::app {

// Leading spaces are skipped, then an optional "+" or "-", then decimal
// digits or a hexadecimal number after "$" or "0x"; nothing may follow (not
// even a line break) and the value must fit in 32 signed bits. Anything else
// has no value.
std::optional<std::int32_t> parseInt32(QStringView text);

}  // namespace tolvane::app
