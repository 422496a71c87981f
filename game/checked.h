// Checked 16-bit arithmetic and bounds-checked arrays: leaving the range is a fault.
#pragma once

#include "platform/fault.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace game {

// a + b, or an overflow fault when the sum leaves -32768..32767.
inline std::int16_t add16(std::int16_t a, std::int16_t b) {
    const int sum = a + b;
    if (sum < std::numeric_limits<std::int16_t>::min() ||
        sum > std::numeric_limits<std::int16_t>::max()) {
        throw platform::Fault("Overflow: " + std::to_string(a) + " + " + std::to_string(b) +
                              " leaves the 16-bit range");
    }
    return static_cast<std::int16_t>(sum);
}

// Steps a 16-bit counter by one, checked. The new value is stored only when it is in range.
inline void step16(std::int16_t& counter) {
    counter = add16(counter, 1);
}

// An array with the inclusive bounds First..Last whose every access tests its index.
template <typename T, int First, int Last> class BoundedArray {
    static_assert(First <= Last);

public:
    T& operator()(int index) { return values_[offset(index)]; }
    const T& operator()(int index) const { return values_[offset(index)]; }

    static constexpr int first() { return First; }
    static constexpr int last() { return Last; }

private:
    static std::size_t offset(int index) {
        if (index < First || index > Last) {
            throw platform::Fault("Subscript out of range: " + std::to_string(index) +
                                  " is not in " + std::to_string(First) + " to " +
                                  std::to_string(Last));
        }
        return static_cast<std::size_t>(index - First);
    }

    std::array<T, static_cast<std::size_t>(Last - First + 1)> values_{};
};

} // namespace game
