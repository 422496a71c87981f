// The colour scheme of the Win32 runtime services: the design's, or a high-contrast one from
// the system's setting and colours; the colours of each control and of the 3-D edges in it.
#pragma once

#include "platform/contrast.h"
#include "platform/win32/win32controls.h"

namespace platform::win32 {

// The four colours of a raised or sunken 3-D edge, two lines a side.
struct EdgeColours {
    COLORREF outerTopLeft = 0;
    COLORREF innerTopLeft = 0;
    COLORREF outerBottomRight = 0;
    COLORREF innerBottomRight = 0;
};

class ColourScheme {
public:
    ColourScheme(const DesignColours& design, const ContrastDesign& contrast);

    // Reads the system's high-contrast setting and colours (at start, on WM_SETTINGCHANGE and
    // WM_SYSCOLORCHANGE): true when the scheme or its colours changed, and the window is to be
    // drawn again.
    bool follow();
    bool highContrast() const { return isHighContrast(choice_.scheme); }
    // What a high-contrast scheme draws from.
    const SystemPalette& palette() const { return choice_.palette; }

    // A colour word as the design's scheme draws it: the design's values for the system
    // colours it names, whatever the system's.
    COLORREF designColour(Colour colour) const;
    // The colours of a control of `kind` with `look` in the scheme: its background, its text,
    // and a card's edge.
    SurfaceColours coloursOf(ControlKind kind, const Look& look) const;
    // A raised or sunken edge in the design's colours.
    EdgeColours edge(bool raised) const;

private:
    DesignColours design_;
    ContrastDesign contrast_;
    SchemeChoice choice_;
};

} // namespace platform::win32
