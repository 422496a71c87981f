// The fixed design of the main window: frame, controls, fonts, colours and menu, as data.
#pragma once

#include "game/rules.h"
#include "platform/contrast.h"
#include "platform/runtime.h"

#include <string_view>

namespace window::design {

using platform::Colour;
using platform::Twips;

inline constexpr std::string_view kTitle =
    "Lumen Memory Game - Game created by www.LumenGames.example.org ";
inline constexpr std::string_view kApplicationName = "Lumen Memory Game";
inline constexpr std::string_view kApplicationId = "org.example.lumengames.MemoryGame";
inline constexpr std::string_view kVersion = "1.00";

// System colours are named by words with the top bit set.
inline constexpr Colour systemColour(int index) {
    return static_cast<Colour>(0x8000'0000U | static_cast<unsigned>(index));
}
inline constexpr Colour kButtonText = systemColour(18);
inline constexpr Colour kInactiveTitleText = systemColour(19);
inline constexpr Colour kBoardColour = platform::Runtime::packColour(255, 255, 192);
inline constexpr Colour kBlack = platform::Runtime::packColour(0, 0, 0);

// What a front end with no system palette of its own (the web page) draws for the design's
// system colours and for the 3-D edges of the picture box (sunken) and the cards (raised):
// the values of Windows' default scheme. A browser draws `inset`/`outset` borders and CSS
// system colours each in its own way; these values give every engine the same pixels.
struct SystemColourValues {
    Colour buttonText;
    Colour inactiveTitleText;
    Colour edgeDarkShadow; // the inner dark line of a sunken edge, the outer one of a raised
    Colour edgeShadow;     // the outer top-left line of a sunken edge, inner bottom-right raised
    Colour edgeLight;      // the inner bottom-right line of a sunken edge, outer top-left raised
    Colour edgeHighlight;  // the outer bottom-right line of a sunken edge, inner top-left raised
};
inline constexpr SystemColourValues kSystemColourValues{
    platform::Runtime::packColour(0, 0, 0),       platform::Runtime::packColour(0, 0, 0),
    platform::Runtime::packColour(105, 105, 105), platform::Runtime::packColour(160, 160, 160),
    platform::Runtime::packColour(227, 227, 227), platform::Runtime::packColour(255, 255, 255)};

// The colours of the high-contrast schemes (platform/contrast.h). The design's own sets, drawn
// where high contrast is asked for but the system's colours are no high-contrast set (GNOME's
// switch reaches a Qt 6.4 program only as the desktop portal's setting, with a plain palette):
// black, white and one highlight, dark on light or, where the system's window is dark, light
// on dark. Where more contrast alone is asked for, a face-down card keeps its fill and gets an
// edge in the design's black.
inline constexpr platform::Rgb kContrastBlack{0, 0, 0};
inline constexpr platform::Rgb kContrastWhite{255, 255, 255};
inline constexpr platform::Rgb kContrastHighlight{0, 0, 160};
inline constexpr platform::Rgb kContrastHighlightOnDark{255, 255, 0};
inline constexpr platform::ContrastDesign kContrast{
    game::kRevealColour,
    {kContrastWhite, kContrastBlack, kContrastWhite, kContrastBlack, kContrastHighlight,
     kContrastWhite},
    {kContrastBlack, kContrastWhite, kContrastBlack, kContrastWhite, kContrastHighlightOnDark,
     kContrastBlack},
    kContrastBlack};

struct Font {
    std::string_view family;
    double points;
    bool bold;
};

struct Box {
    Twips left, top, width, height;
};

inline constexpr Twips kClientWidth = 6315;
inline constexpr Twips kClientHeight = 5940;

inline constexpr int kTimerIntervalMs = 10;

// `pictureofwin`: as designed it stands 100 twips lower than a deal puts it.
inline constexpr Box kPicture{game::kBoardLeft, 600, game::kBoardWidth, game::kBoardHeight};

// `cmdnumber`(0), the hidden card template, inside the picture box.
inline constexpr Box kCardTemplate{120, 120, game::kCardWidth, game::kCardHeight};
inline constexpr Font kCardFont{"Arial", 12, true};

// `lblcompletemsg`: centred text, hidden at load.
inline constexpr Box kCompleteLabel{120, 120, 6015, 1095};
inline constexpr Font kCompleteFont{"Arial", 15.75, true};
inline constexpr std::string_view kCompleteCaption = "Label1";

// `lblsecond`: the seconds of the game clock.
inline constexpr Box kSecondsLabel{4680, 120, 1575, 495};
inline constexpr Font kSecondsFont{"Verdana", 9.75, true};

// The menu: one heading with a submenu and one command.
inline constexpr std::string_view kGameMenu = "Game";
inline constexpr std::string_view kNewGameMenu = "New Game";
inline constexpr std::string_view kTwin20 = "20 Twins";
inline constexpr std::string_view kTwin36 = "36 Twins";
inline constexpr std::string_view kExit = "Exit";

} // namespace window::design
