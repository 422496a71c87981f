// The choice of colour scheme and the high-contrast colours of each surface (see contrast.h).
#include "platform/contrast.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace platform {

namespace {

// Undoes the sRGB gamma of one channel. Channels 0 to 10 take the straight segment (10 / 255 =
// 0.039), 11 and above the power curve; luminance may only be summed from these linear values.
double linear(std::uint8_t channel) {
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(Rgb colour) {
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) +
           0.0722 * linear(colour.blue);
}

double contrastRatio(Rgb first, Rgb second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Taking the larger over the smaller makes the order of the arguments irrelevant, and the 0.05
    // keeps the divisor above zero for black.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool isHighContrast(const SystemPalette& palette) {
    const std::array<std::pair<Rgb, Rgb>, 3> texts = {{{palette.windowText, palette.window},
                                                       {palette.buttonText, palette.button},
                                                       {palette.highlightText, palette.highlight}}};
    const bool readable = std::all_of(texts.begin(), texts.end(), [](const auto& pair) {
        return contrastRatio(pair.first, pair.second) >= kHighContrastTextRatio;
    });
    return readable && contrastRatio(palette.buttonText, palette.window) >= kContrastEdgeRatio &&
           contrastRatio(palette.highlight, palette.button) >= kContrastEdgeRatio;
}

Scheme chooseScheme(const ContrastReport& report) {
    if (report.highContrast) {
        // High contrast is tested before moreContrast and so wins when both are set. A report
        // without a palette counts as System, since there are no colours here to test.
        return !report.palette || isHighContrast(*report.palette) ? Scheme::System
                                                                  : Scheme::OwnHighContrast;
    }
    return report.moreContrast ? Scheme::MoreContrast : Scheme::Design;
}

bool namesHighContrast(std::string_view name) {
    std::string letters;
    for (const char c : name) {
        // The cast matters: isalnum and tolower are undefined for a negative char. Dropping
        // separators and case turns "high-contrast" into "highcontrast", so one search finds each
        // spelling.
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return letters.find("highcontrast") != std::string::npos;
}

Surface surfaceOf(ControlKind control, Colour colour, const ContrastDesign& design) {
    if (control != ControlKind::Card) {
        return Surface::Window;
    }
    return colour == design.revealedCard ? Surface::RevealedCard : Surface::FaceDownCard;
}

SurfaceColours highContrastColours(Surface surface, const SystemPalette& palette) {
    switch (surface) {
    case Surface::FaceDownCard:
        return {palette.button, palette.buttonText, palette.buttonText};
    case Surface::RevealedCard:
        return {palette.highlight, palette.highlightText, palette.highlightText};
    case Surface::Window:
        break;
    }
    // The edge repeats the background, so no edge shows on the window's own surface.
    return {palette.window, palette.windowText, palette.window};
}

// Returns a reference into `report` or `design`, so both must outlive its use; chooseColours
// copies the palette at once.
const SystemPalette& paletteOf(Scheme scheme, const ContrastReport& report,
                               const ContrastDesign& design) {
    if (scheme == Scheme::System && report.palette) {
        return *report.palette;
    }
    constexpr double kDarkWindow = 0.18; // as far from black as from white, by contrast
    // At luminance 0.18 the contrast with white is 1.05 / 0.23 = 4.57 and with black 0.23 / 0.05 =
    // 4.6. Without a reported palette the test fails and the dark-on-light palette is returned.
    return report.palette && relativeLuminance(report.palette->window) < kDarkWindow
               ? design.ownHighContrastDark
               : design.ownHighContrast;
}

SchemeChoice chooseColours(const ContrastReport& report, const ContrastDesign& design) {
    const Scheme scheme = chooseScheme(report);
    // Outside high contrast the palette stays at its default, so two such choices with the same
    // scheme compare equal even when the system's colours differ.
    return {scheme, isHighContrast(scheme) ? paletteOf(scheme, report, design) : SystemPalette{}};
}

} // namespace platform
