#include "digest/AnsiBytes.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/CodePage.h"

namespace tolvane::digest::detail {

void appendAnsiBytes(QStringView text, std::string& out) {
    const char16_t* units = text.utf16();
    const auto n = static_cast<std::size_t>(text.size());
    const std::size_t at = out.size();
    out.resize(at + n);
    char* dst = out.data() + at;
    std::size_t i = 0;
    bool ascii = true;
    if constexpr (std::endian::native == std::endian::little) {
        // Four code units per step: all below 0x80, and their low bytes packed.
        for (; i + 4 <= n; i += 4) {
            std::uint64_t w;
            std::memcpy(&w, units + i, 8);
            if (w & 0xFF80FF80FF80FF80ull) {
                ascii = false;
                break;
            }
            w = (w | (w >> 8)) & 0x0000FFFF0000FFFFull;
            w = (w | (w >> 16)) & 0x00000000FFFFFFFFull;
            const auto four = static_cast<std::uint32_t>(w);
            std::memcpy(dst + i, &four, 4);
        }
    }
    for (; ascii && i < n; ++i) {
        if (units[i] >= 0x80) ascii = false;
        else dst[i] = static_cast<char>(units[i]);
    }
    if (!ascii) {
        out.resize(at);
        platform::appendAnsi(text, out);
    }
}

}  // namespace tolvane::digest::detail
