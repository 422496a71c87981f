// The design-time controls of the window as the Win32 runtime services know them, and the
// window classes of the picture box and the cards, whose messages go to the services.
#pragma once

#include "platform/contrast.h"
#include "platform/runtime.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace platform::win32 {

// A font as the design names it; its pixel height follows the screen's DPI.
struct FontFace {
    std::wstring face;
    double points = 0;
    bool bold = false;
};

// What the services keep of a control: its place in twips and its colours as colour words,
// resolved whenever the control is drawn.
struct Look {
    Twips left = 0, top = 0, width = 0, height = 0;
    Colour back = 0;
    Colour text = 0;
    const FontFace* font = nullptr; // null: the control keeps the system font
};

struct Placed {
    HWND hwnd = nullptr;
    Look look;
};

// The colours that the window's design gives its system colours and 3-D edges
// (window/design.h): the window is drawn in them, whatever the system's colours, unless high
// contrast is on.
struct DesignColours {
    Colour buttonText = 0;
    Colour inactiveTitleText = 0;
    Colour edgeDarkShadow = 0;
    Colour edgeShadow = 0;
    Colour edgeLight = 0;
    Colour edgeHighlight = 0;
};

// The design-time controls that the services act on; the window creates them.
struct Controls {
    HWND window = nullptr;
    Colour windowBack = 0;
    DesignColours designColours;
    ContrastDesign contrast{};
    Placed picture, cardTemplate, completeLabel, secondsLabel;
    int timerIntervalMs = 0;
    std::wstring boxCaption; // the caption of every message box
};

// The control id of card i inside the picture box.
inline constexpr int kFirstCardId = 1000;

// The window class of the cards: owner-drawn push buttons that serve screen readers the
// program's own object of a card.
const wchar_t* cardClass(HINSTANCE instance);

// The window class of the picture box: a container with a sunken edge that draws its
// BackColor and hands its cards' drawing and clicks to the runtime services.
const wchar_t* pictureBoxClass(HINSTANCE instance);

} // namespace platform::win32
