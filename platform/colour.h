// Colour words: the one reading of a 32-bit colour for every front end.
#pragma once

#include "platform/fault.h"
#include "platform/runtime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The desktop's system colours that a colour word may name, by their number: the two that the
// window's design uses. Every front end draws these, so no other number names a colour.
enum class SystemColour : std::uint8_t { ButtonText = 18, InactiveTitleText = 19 };

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// What a colour word names: a system colour, which the front end resolves when it draws, or
// else a fixed colour.
struct DecodedColour {
    std::optional<SystemColour> system;
    Rgb rgb;
};

// Reads a colour word: 0x00BBGGRR is a fixed colour, red in the low byte; 0x800000nn is the
// system colour nn. Any other word is a fault ("Invalid colour word"), and so is a system
// colour that the design does not use ("Unknown system colour").
inline DecodedColour decodeColour(Colour colour) {
    const auto word = static_cast<std::uint32_t>(colour);
    constexpr std::uint32_t kSystemFlag = 0x8000'0000U;
    if ((word & kSystemFlag) != 0 && (word & 0x7FFF'FF00U) == 0) {
        const std::uint32_t index = word & 0xFFU;
        for (const SystemColour known :
             {SystemColour::ButtonText, SystemColour::InactiveTitleText}) {
            if (index == static_cast<std::uint32_t>(known)) {
                return DecodedColour{known, {}};
            }
        }
        throw Fault("Unknown system colour " + std::to_string(index));
    }
    if ((word & 0xFF00'0000U) != 0) {
        throw Fault("Invalid colour word " + std::to_string(word));
    }
    return DecodedColour{std::nullopt, Rgb{static_cast<std::uint8_t>(word & 0xFFU),
                                           static_cast<std::uint8_t>((word >> 8) & 0xFFU),
                                           static_cast<std::uint8_t>((word >> 16) & 0xFFU)}};
}

} // namespace platform
