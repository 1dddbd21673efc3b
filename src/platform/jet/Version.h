#pragma once
// Jet 4 storage engine.
namespace tolvane::jet {
inline constexpr int kPageSize = 4096;
}
