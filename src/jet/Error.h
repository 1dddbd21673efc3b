#pragma once
// The engine's one error type: every failure of reading, writing, locking or
// recovering a file arrives as one. Its message is UTF-8 text meant for the
// user and says what is the matter with which file.
#include <new>
#include <stdexcept>
#include <string>

namespace tolvane::jet {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// What the user reads of a failed allocation: std::bad_alloc's own text
// names a type, not the matter.
inline constexpr char kOutOfMemory[] = "Out of memory";

// The message to show for any exception: its own, except for a failed
// allocation. Allocates nothing, so it works when memory is exhausted.
inline const char* messageOf(const std::exception& e) noexcept {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return kOutOfMemory;
    return e.what();
}

}  // namespace tolvane::jet
