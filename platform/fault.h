// The one exception type of the program: a run-time fault with a description text.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Raised by checked arithmetic, bounds-checked arrays and every failing runtime operation.
// Only the fault traps of the handlers catch it.
class Fault : public std::runtime_error {
public:
    explicit Fault(const std::string& description) : std::runtime_error(description) {}

    // The text that a fault trap shows to the player.
    std::string description() const { return what(); }
};

} // namespace platform
