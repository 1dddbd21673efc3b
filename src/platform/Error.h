#pragma once
// The one error type that the file, database and network layers raise. Its
// message is UTF-8 text meant for the user; the application's error display
// shows it as it stands (adding a full stop where one is missing).
#include <stdexcept>
#include <string>

namespace tolvane {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tolvane
