// The painting of the Win32 runtime services: the brushes and fonts of the controls, the
// window's and the picture box's backgrounds, the labels' colours, the cards and the edges, in
// the colours of the scheme.
#pragma once

#include "platform/win32/win32contrast.h"
#include "platform/win32/win32controls.h"

#include <unordered_map>
#include <vector>

namespace platform::win32 {

class CardWindows;
class Layout;

class Painter {
public:
    // Reads each control's look from `layout` and its colours from `scheme`.
    Painter(const Controls& controls, const Layout& layout, const ColourScheme& scheme);
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    ~Painter();

    // Gives a control the font of its look at the layout's DPI, if it has one.
    void applyFont(HWND hwnd, bool redraw = true);
    // Makes every font afresh at the layout's DPI and gives it to these controls.
    void remakeFonts(const std::vector<HWND>& controls);
    // Drops the brush of a control whose window has gone.
    void forget(HWND gone);

    // WM_ERASEBKGND of the window and the picture box: fills them with their BackColor.
    bool eraseBackground(HWND hwnd, HDC dc);
    // WM_CTLCOLORSTATIC of a label: its colours, and the brush of its background.
    HBRUSH labelColours(HWND label, HDC dc);
    // WM_DRAWITEM of a card.
    void drawCard(const DRAWITEMSTRUCT& item);
    // WM_NCPAINT of the picture box: its sunken edge, in the colours of the scheme.
    void drawPictureEdge(HWND picture);
    // The board with its frame, then every shown card, through one device context of the
    // board; nothing is left for them to paint afterwards.
    void paintBoard(const CardWindows& cards);

private:
    struct Brush {
        HBRUSH brush = nullptr;
        COLORREF colour = 0;
    };

    HFONT fontFor(const FontFace* face);
    HBRUSH brushOf(HWND hwnd);
    // A control's colours in the scheme: its background, its text, and a card's edge.
    SurfaceColours coloursOf(HWND hwnd) const;
    // A 3-D edge in the design's colours, two lines a side: raised, or sunken.
    void drawEdge(HDC dc, RECT area, bool raised) const;

    const Controls& controls_;
    const Layout& layout_;
    const ColourScheme& scheme_;
    std::unordered_map<HWND, Brush> brushes_;
    std::unordered_map<const FontFace*, HFONT> fonts_;
};

} // namespace platform::win32
