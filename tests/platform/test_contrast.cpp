// The one choice of colour scheme for every front end, and the high-contrast colours it draws.
#include "platform/contrast.h"
#include "window/design.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace {

using platform::ContrastReport;
using platform::Rgb;
using platform::Scheme;
using platform::Surface;
using platform::SystemPalette;

// Unpacks a colour word whose lowest byte is red, then green, then blue. The narrowing casts keep
// eight bits each, so anything above bit 23 is dropped. For example 0x00C08040 becomes {0x40,
// 0x80, 0xC0}.
constexpr Rgb rgbOf(platform::Colour word) {
    const auto bits = static_cast<unsigned>(word);
    return Rgb{static_cast<std::uint8_t>(bits & 0xFFU), static_cast<std::uint8_t>(bits >> 8U),
               static_cast<std::uint8_t>(bits >> 16U)};
}

// Palettes as the runtimes read them: window, its text, button, its text, selection, its text.
const SystemPalette kWindowsBlack{{0, 0, 0},       {255, 255, 255}, {0, 0, 0},
                                  {255, 255, 255}, {26, 235, 255},  {0, 0, 0}};
const SystemPalette kWindowsWhite{{255, 255, 255}, {0, 0, 0},    {255, 255, 255},
                                  {0, 0, 0},       {55, 0, 110}, {255, 255, 255}};
const SystemPalette kYellowOnBlack{{0, 0, 0},     {255, 255, 0}, {0, 0, 0},
                                   {255, 255, 0}, {0, 255, 255}, {0, 0, 0}};
// White on this selection blue measures about 3.7, while the window and button texts measure about
// 18, so the selection's text is the weak pair.
const SystemPalette kFusion{{239, 239, 239}, {0, 0, 0},      {239, 239, 239},
                            {0, 0, 0},       {48, 140, 198}, {255, 255, 255}};
// The near-white text measures about 15 on the window but only about 2.4 on the selection. A dark
// window with pale text is therefore not enough to count as high contrast.
const SystemPalette kBreezeDark{{32, 35, 38},    {252, 252, 252}, {49, 54, 59},
                                {252, 252, 252}, {61, 174, 233},  {252, 252, 252}};
// Readable texts, but a selection no different from a button, and a button text as dark as the
// window around the button.
const SystemPalette kSameSelection{{255, 255, 255}, {0, 0, 0}, {0, 0, 0},
                                   {255, 255, 255}, {0, 0, 0}, {255, 255, 255}};
// The button text is 20:1 on its own button, but only about 1.04:1 against the white window. Since
// that text colour also serves as a card's edge, the edge would vanish into the board.
const SystemPalette kEdgeLikeBoard{{255, 255, 255}, {0, 0, 0},     {0, 0, 0},
                                   {250, 250, 250}, {255, 255, 0}, {0, 0, 0}};

// The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, so black and white give
// 1.05 / 0.05 = 21 and equal colours give 1. The order of the arguments must not matter.
TEST(ContrastRatio, measuresAsWcagDoes) {
    struct Case {
        const char* name;
        Rgb first, second;
        double ratio;
    };
    // The two rows taken from the design both stay below 3, the least that the last test in this
    // file accepts for an edge.
    const std::vector<Case> cases = {
        {"black on white", {0, 0, 0}, {255, 255, 255}, 21.0},
        {"white on black, either order", {255, 255, 255}, {0, 0, 0}, 21.0},
        {"a colour on itself", {80, 138, 226}, {80, 138, 226}, 1.0},
        {"the design's face-down card on its board", rgbOf(game::kFaceDownColour),
         rgbOf(window::design::kBoardColour), 1.24},
        {"the design's turned card against a face-down one", rgbOf(game::kRevealColour),
         rgbOf(game::kFaceDownColour), 2.70},
        {"mid grey on white", {118, 118, 118}, {255, 255, 255}, 4.54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected ratios are rounded to two decimals, so the tolerance is half of the last
        // digit.
        EXPECT_NEAR(platform::contrastRatio(c.first, c.second), c.ratio, 0.005);
    }
}

TEST(HighContrastPalette, isOneWhoseTextsEdgesAndSelectionStandOut) {
    struct Case {
        const char* name;
        SystemPalette palette;
        bool high;
    };
    // The last two rows each break a single condition while their texts stay readable, so a check
    // that looked only at text on its background would wrongly accept them. The design's own
    // palettes have to pass the same check as the system's.
    const std::vector<Case> cases = {
        {"Windows' High Contrast Black", kWindowsBlack, true},
        {"Windows' High Contrast White", kWindowsWhite, true},
        {"yellow on black", kYellowOnBlack, true},
        {"the design's own", window::design::kContrast.ownHighContrast, true},
        {"the design's own, light on dark", window::design::kContrast.ownHighContrastDark, true},
        {"Qt's default (Fusion)", kFusion, false},
        {"a dark scheme", kBreezeDark, false},
        {"a selection that looks like a button", kSameSelection, false},
        {"a button's text as light as the board", kEdgeLikeBoard, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::isHighContrast(c.palette), c.high);
    }
}

TEST(ColourScheme, isTheDesignsUnlessHighContrastIsAskedFor) {
    struct Case {
        const char* name;
        // The first flag asks for high contrast, the second for more contrast, and the palette is
        // optional because a system may not supply one.
        ContrastReport report;
        Scheme scheme;
    };
    // A palette alone never changes the scheme: without a flag even a high-contrast one leaves the
    // design in place. When both flags are set, high contrast wins. Its palette then decides
    // between the system's colours and the design's own, and a missing palette counts as the
    // system's.
    const std::vector<Case> cases = {
        {"nothing asked, no palette read", {}, Scheme::Design},
        {"nothing asked, a plain palette", {false, false, kFusion}, Scheme::Design},
        {"nothing asked, a high-contrast palette", {false, false, kWindowsBlack}, Scheme::Design},
        {"nothing asked, a dark palette", {false, false, kBreezeDark}, Scheme::Design},
        {"more contrast alone", {false, true, std::nullopt}, Scheme::MoreContrast},
        {"more contrast, a high-contrast palette",
         {false, true, kWindowsWhite},
         Scheme::MoreContrast},
        {"high contrast with its palette", {true, false, kWindowsBlack}, Scheme::System},
        {"high contrast, yellow on black", {true, true, kYellowOnBlack}, Scheme::System},
        {"high contrast, the system forcing its own colours",
         {true, true, std::nullopt},
         Scheme::System},
        {"high contrast with a plain palette", {true, false, kFusion}, Scheme::OwnHighContrast},
        {"high contrast with a dark palette", {true, false, kBreezeDark}, Scheme::OwnHighContrast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::chooseScheme(c.report), c.scheme);
    }
}

TEST(ColourScheme, drawsFromTheSystemsPaletteOrTheDesignsOwn) {
    const platform::ContrastDesign& design = window::design::kContrast;
    const ContrastReport black{true, false, kWindowsBlack};
    EXPECT_EQ(platform::paletteOf(Scheme::System, black, design), kWindowsBlack);
    const ContrastReport plain{true, false, kFusion};
    // Fusion fails the high-contrast check, so the scheme is the design's own. Its window of 239
    // is light, which selects the dark-on-light variant.
    EXPECT_EQ(platform::paletteOf(platform::chooseScheme(plain), plain, design),
              design.ownHighContrast);
    // The system scheme can arrive without a palette, as when the system forces its colours, so
    // the lookup must fall back instead of reading an empty optional.
    EXPECT_EQ(
        platform::paletteOf(Scheme::System, ContrastReport{true, false, std::nullopt}, design),
        design.ownHighContrast);
    // Light on dark where the system's window is dark.
    const ContrastReport dark{true, false, kBreezeDark};
    // The scheme is the same as for the plain palette above, so the variant can come only from the
    // report's window colour, here {32, 35, 38}. That is why the report is passed along with the
    // scheme.
    EXPECT_EQ(platform::paletteOf(platform::chooseScheme(dark), dark, design),
              design.ownHighContrastDark);
}

TEST(StyleName, namesHighContrastInAnySpelling) {
    struct Case {
        std::string_view name;
        bool high;
    };
    // Case, a hyphen between the two words, and text before or after them make no difference, but
    // both words are needed: "contrast" alone does not match.
    const std::vector<Case> cases = {
        {"Adwaita-HighContrast", true},
        {"Adwaita-HighContrastInverse", true},
        {"adwaita-highcontrast", true},
        {"HighContrast", true},
        {"high-contrast", true},
        {"Fusion", false},
        {"Adwaita-Dark", false},
        {"Breeze", false},
        {"", false},
        {"contrast", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(platform::namesHighContrast(c.name), c.high);
    }
}

TEST(Surface, isACardsStateByItsColourAndTheWindowsOtherwise) {
    const platform::ContrastDesign& design = window::design::kContrast;
    using platform::ControlKind;
    struct Case {
        const char* name;
        ControlKind control;
        platform::Colour colour;
        Surface surface;
    };
    // The colour matters only for a card. There the reveal colour means turned up, and the
    // template's unrelated colour still counts as face down. The other controls listed remain part
    // of the window even when they carry a card's colour.
    const std::vector<Case> cases = {
        {"a card face down", ControlKind::Card, game::kFaceDownColour, Surface::FaceDownCard},
        {"a card turned up", ControlKind::Card, game::kRevealColour, Surface::RevealedCard},
        {"the hidden template", ControlKind::Card, window::design::kInactiveTitleText,
         Surface::FaceDownCard},
        {"the window", ControlKind::Window, game::kFaceDownColour, Surface::Window},
        {"the board", ControlKind::PictureBox, window::design::kBoardColour, Surface::Window},
        {"the seconds label", ControlKind::SecondsLabel, game::kFaceDownColour, Surface::Window},
        {"the message, even in the reveal colour", ControlKind::CompleteLabel, game::kRevealColour,
         Surface::Window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::surfaceOf(c.control, c.colour, design), c.surface);
    }
}

// What the measurements of the screenshots ask, on every palette that the window draws from.
TEST(HighContrastColours, reachTheRatiosOnEveryPaletteDrawnFrom) {
    // These are the palettes that pass the high-contrast check above. The rejected ones are left
    // out because they could not reach the ratios below.
    const std::vector<std::pair<const char*, SystemPalette>> palettes = {
        {"Windows' black", kWindowsBlack},
        {"Windows' white", kWindowsWhite},
        {"yellow on black", kYellowOnBlack},
        {"the design's own", window::design::kContrast.ownHighContrast},
        {"the design's own, light on dark", window::design::kContrast.ownHighContrastDark},
    };
    using platform::contrastRatio;
    using platform::highContrastColours;
    for (const auto& [name, palette] : palettes) {
        SCOPED_TRACE(name);
        const platform::SurfaceColours window = highContrastColours(Surface::Window, palette);
        const platform::SurfaceColours down = highContrastColours(Surface::FaceDownCard, palette);
        const platform::SurfaceColours up = highContrastColours(Surface::RevealedCard, palette);
        EXPECT_EQ(window.background, palette.window);
        EXPECT_EQ(down.background, palette.button);
        // The edge reuses the button's text colour, which ties the edge ratios below to that one
        // palette entry.
        EXPECT_EQ(down.edge, palette.buttonText);
        EXPECT_EQ(up.background, palette.highlight);
        EXPECT_EQ(up.text, palette.highlightText);
        for (const platform::SurfaceColours& surface : {window, down, up}) {
            // Text needs 7:1, the enhanced level of WCAG, while edges and fills need only the 3:1
            // asked of non-text parts.
            EXPECT_GE(contrastRatio(surface.text, surface.background), 7.0);
        }
        EXPECT_GE(contrastRatio(down.edge, window.background), 3.0);
        // A turned card is told from a face-down one by its fill, so the two fills must differ
        // from each other and not just from the board. In the Windows black palette, cyan on black
        // gives about 14.
        EXPECT_GE(contrastRatio(up.background, down.background), 3.0);
        // The focus indicator is drawn in the card's edge colour, inside the card.
        EXPECT_GE(contrastRatio(down.edge, down.background), 3.0);
        // No palette entry is pinned for this edge, only the ratio it must reach on the selection
        // colour.
        EXPECT_GE(contrastRatio(up.edge, up.background), 3.0);
    }
}

TEST(MoreContrast, givesAFaceDownCardAnEdgeThatStandsOutOfTheBoard) {
    // The board and the face-down fill differ by only 1.24:1, so the edge has to mark the card's
    // outline by itself.
    EXPECT_GE(platform::contrastRatio(window::design::kContrast.moreContrastEdge,
                                      rgbOf(window::design::kBoardColour)),
              3.0);
    // The same edge must also stand out from the fill inside it, or it would only make the card
    // look slightly larger. Changing any of the three colours can break one side while the other
    // still holds.
    EXPECT_GE(platform::contrastRatio(window::design::kContrast.moreContrastEdge,
                                      rgbOf(game::kFaceDownColour)),
              3.0);
}

} // namespace
