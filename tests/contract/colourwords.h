// The colour words that a control may be given, as a table of cases, and what each names.
#pragma once

#include "platform/colour.h"
#include "platform/fault.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace contract {

// A colour as 0x00BBGGRR.
inline std::uint32_t rgbWord(platform::Rgb rgb) {
    return static_cast<std::uint32_t>(rgb.red) | static_cast<std::uint32_t>(rgb.green) << 8 |
           static_cast<std::uint32_t>(rgb.blue) << 16;
}

// The description of the fault that `operation` raises, or "<no fault>".
inline std::string faultOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const platform::Fault& fault) {
        return fault.description();
    }
    return "<no fault>";
}

// The colour words a control may be given, and what each names.
struct ColourCase {
    const char* name;
    std::uint32_t word;
    enum Kind { Fixed, System, Fault } kind;
    std::uint32_t rgb = 0;           // Fixed: the colour shown, 0x00BBGGRR
    platform::SystemColour system{}; // System: the system colour shown
    const char* fault = "";          // Fault: how its description begins
};

inline const std::vector<ColourCase>& colourCases() {
    using platform::SystemColour;
    static const std::vector<ColourCase> cases = {
        {"face down", 0x00F8'E4D8U, ColourCase::Fixed, 0x00F8'E4D8U},
        {"reveal", 0x00E2'8A50U, ColourCase::Fixed, 0x00E2'8A50U},
        {"board", 0x00C0'FFFFU, ColourCase::Fixed, 0x00C0'FFFFU},
        {"black", 0x0000'0000U, ColourCase::Fixed, 0x0000'0000U},
        {"white", 0x00FF'FFFFU, ColourCase::Fixed, 0x00FF'FFFFU},
        {"red alone, in the low byte", 0x0000'00FFU, ColourCase::Fixed, 0x0000'00FFU},
        {"button text", 0x8000'0012U, ColourCase::System, 0, SystemColour::ButtonText},
        {"inactive title text", 0x8000'0013U, ColourCase::System, 0,
         SystemColour::InactiveTitleText},
        {"high byte 01", 0x0100'0000U, ColourCase::Fault, 0, {}, "Invalid colour word"},
        {"high byte 7F", 0x7F00'0000U, ColourCase::Fault, 0, {}, "Invalid colour word"},
        {"all bits", 0xFFFF'FFFFU, ColourCase::Fault, 0, {}, "Invalid colour word"},
        {"system flag with more bits",
         0x8000'0113U,
         ColourCase::Fault,
         0,
         {},
         "Invalid colour word"},
        {"system flag and a colour", 0x80F8'E4D8U, ColourCase::Fault, 0, {}, "Invalid colour word"},
        {"system colour 0", 0x8000'0000U, ColourCase::Fault, 0, {}, "Unknown system colour 0"},
        {"system colour 5", 0x8000'0005U, ColourCase::Fault, 0, {}, "Unknown system colour 5"},
        {"system colour 99", 0x8000'0063U, ColourCase::Fault, 0, {}, "Unknown system colour 99"},
        {"system colour 127", 0x8000'007FU, ColourCase::Fault, 0, {}, "Unknown system colour 127"},
    };
    return cases;
}

} // namespace contract
