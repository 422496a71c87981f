// Whose colours the window is drawn in: the design's whole, or, with the system's high contrast
// on, the system's whole. One decision for every front end, from what each runtime reports.
#pragma once

#include "platform/colour.h"
#include "platform/runtime.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// WCAG 2's relative luminance of an sRGB colour, 0 (black) to 1 (white).
double relativeLuminance(Rgb colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double contrastRatio(Rgb first, Rgb second);

// What a text must reach against its background in a high-contrast scheme, and an edge or a
// state's colour against what it stands beside.
inline constexpr double kHighContrastTextRatio = 7.0;
inline constexpr double kContrastEdgeRatio = 3.0;

// The system colours a high-contrast window is drawn in: the window's, a button's and the
// selection's, each a background with its text.
struct SystemPalette {
    Rgb window;
    Rgb windowText;
    Rgb button;
    Rgb buttonText;
    Rgb highlight;
    Rgb highlightText;

    friend bool operator==(const SystemPalette&, const SystemPalette&) = default;
};

// Every text of the palette reaches kHighContrastTextRatio against its background, and the
// window draws from it a face-down card whose edge (the button's text colour) stands out of the
// board (the window's colour) and a turned card (the selection's colour) that stands out of a
// face-down one (the button's), each by kContrastEdgeRatio.
bool isHighContrast(const SystemPalette& palette);

// What a runtime learns of the system's setting.
struct ContrastReport {
    // High contrast is asked for: Windows' setting, a browser's forced colours, the desktop
    // portal's `contrast`, a style or platform theme that is a high-contrast one.
    bool highContrast = false;
    // More contrast is asked for, without the system's colours (a browser's
    // `prefers-contrast: more` alone).
    bool moreContrast = false;
    // The system's colours as the runtime reads them; none where the system imposes its own
    // colours on everything the window draws (a browser's forced colours).
    std::optional<SystemPalette> palette;

    friend bool operator==(const ContrastReport&, const ContrastReport&) = default;
};

enum class Scheme : std::uint8_t {
    Design,          // the design's colours, texts and edges included, whatever the system's
    MoreContrast,    // the design's fills, and a face-down card's edge that stands out
    System,          // the system's high-contrast colours
    OwnHighContrast, // high contrast is asked for but the system's colours are no such set:
                     // the design's own high-contrast palette
};

Scheme chooseScheme(const ContrastReport& report);
inline bool isHighContrast(Scheme scheme) {
    return scheme == Scheme::System || scheme == Scheme::OwnHighContrast;
}

// A style or platform theme that names itself a high-contrast one ("Adwaita-HighContrast",
// "HighContrastInverse", "high-contrast").
bool namesHighContrast(std::string_view name);

// What the window's design gives the schemes: the colour word of a turned card (a card in any
// other colour is face down), its own high-contrast palettes, dark on light and light on dark,
// and the edge of a face-down card where more contrast is asked for.
struct ContrastDesign {
    Colour revealedCard;
    SystemPalette ownHighContrast;
    SystemPalette ownHighContrastDark;
    Rgb moreContrastEdge;
};

// The surfaces of the window, as a high-contrast scheme colours them: the window's own (its
// client area, the board, the labels), a face-down card and a turned one.
enum class Surface : std::uint8_t { Window, FaceDownCard, RevealedCard };

// The surface that `control` shows in the colour word `colour`.
Surface surfaceOf(ControlKind control, Colour colour, const ContrastDesign& design);

struct SurfaceColours {
    Rgb background;
    Rgb text;
    Rgb edge; // a card's edge and its focus indicator; the background elsewhere
};

// Board, labels and window in the window's colours; a face-down card in a button's, edged in
// its text colour; a turned card in the selection's.
SurfaceColours highContrastColours(Surface surface, const SystemPalette& palette);

// The palette that a high-contrast scheme draws from: the system's, or the design's own (also
// where the runtime read no colours of the system's), light on dark where the system's window
// is dark.
const SystemPalette& paletteOf(Scheme scheme, const ContrastReport& report,
                               const ContrastDesign& design);

// The colours a window is drawn in: the scheme, and in a high-contrast one the palette that it
// draws from (none in the others).
struct SchemeChoice {
    Scheme scheme = Scheme::Design;
    SystemPalette palette{};

    friend bool operator==(const SchemeChoice&, const SchemeChoice&) = default;
};

// The scheme for `report` and the palette that it draws from.
SchemeChoice chooseColours(const ContrastReport& report, const ContrastDesign& design);

// The width of a card's edge and of its focus indicator in a high-contrast scheme, and of the
// edge that more contrast adds, in pixels at 96 DPI (scaled with the window).
inline constexpr int kContrastEdgePixels = 2;

} // namespace platform
