#pragma once
// The engine's one error type: every failure of reading, writing, locking or
// recovering a file arrives as one. Its message is UTF-8 text meant for the
// user and says what is the matter with which file.
#include <stdexcept>
#include <string>

namespace tolvane::jet {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tolvane::jet
