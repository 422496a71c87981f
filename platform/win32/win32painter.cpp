// The painting of the Win32 runtime services: brushes, fonts, backgrounds, cards and edges.
#include "platform/win32/win32painter.h"

#include "platform/fault.h"
#include "platform/win32/win32cards.h"
#include "platform/win32/win32internal.h"
#include "platform/win32/win32layout.h"
#include "platform/win32/wintext.h"

#include <cmath>
#include <utility>

namespace platform::win32 {

using detail::clientRect;
using detail::colorRefOf;
using detail::fill;
using detail::frame;

// Paints the controls from the look kept in the layout and the colours of the scheme, holding
// references to both, so they must outlive the painter. Drawing comes either one control at a
// time, through the erase, label and card messages, or for the whole board through paintBoard,
// which sends each shown card through the same drawCard. Brushes are cached by window and checked
// against the current colour on each use. Fonts are cached by face and stay until remakeFonts,
// which must run after the layout has its new DPI.
Painter::Painter(const Controls& controls, const Layout& layout, const ColourScheme& scheme)
    : controls_(controls), layout_(layout), scheme_(scheme) {}

Painter::~Painter() {
    for (auto& [hwnd, brush] : brushes_) {
        if (brush.brush != nullptr) {
            DeleteObject(brush.brush);
        }
    }
    for (auto& [face, font] : fonts_) {
        DeleteObject(font);
    }
}

// --- fonts -----------------------------------------------------------------------------------

HFONT Painter::fontFor(const FontFace* face) {
    // The key is the address of the face, so a face must stay in place and unchanged while its
    // font is cached.
    if (const auto found = fonts_.find(face); found != fonts_.end()) {
        return found->second;
    }
    // Negative for character height rather than cell height: 10 points at 120 DPI is 16.67, so
    // -17.
    const int height = -static_cast<int>(std::lround(face->points * layout_.dpi() / 72.0));
    HFONT font = CreateFontW(height, 0, 0, 0, face->bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face->face.c_str());
    if (font == nullptr) {
        // Nothing has been cached at this point, so a later call tries again.
        throw Fault("The font cannot be made");
    }
    fonts_.emplace(face, font);
    return font;
}

void Painter::applyFont(HWND hwnd, bool redraw) {
    const Look& look = layout_.lookOf(hwnd);
    if (look.font != nullptr) {
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(look.font)),
                     redraw ? TRUE : FALSE);
    }
}

void Painter::remakeFonts(const std::vector<HWND>& controls) {
    std::unordered_map<const FontFace*, HFONT> old;
    // Emptying the cache makes fontFor create new fonts in the loop, while the old handles stay
    // valid for controls not yet reached.
    old.swap(fonts_);
    for (HWND hwnd : controls) {
        if (hwnd != controls_.window) {
            applyFont(hwnd);
        }
    }
    // Deleted only now, when the controls passed in no longer use them; WM_SETFONT does not hand
    // over ownership.
    for (auto& [face, font] : old) {
        DeleteObject(font);
    }
}

// --- brushes and backgrounds -----------------------------------------------------------------

void Painter::forget(HWND gone) {
    // A window that was never painted with a brush has no entry, which is fine. Windows can reuse
    // a handle value, so an entry must not outlast its window.
    if (const auto found = brushes_.find(gone); found != brushes_.end()) {
        if (found->second.brush != nullptr) {
            DeleteObject(found->second.brush);
        }
        brushes_.erase(found);
    }
}

SurfaceColours Painter::coloursOf(HWND hwnd) const {
    const Look& look = layout_.lookOf(hwnd);
    // Card is the fallback, so the card template and the cards made at run time need no test of
    // their own. Both labels are looked up as SecondsLabel and so follow one colour rule.
    ControlKind kind = ControlKind::Card;
    if (hwnd == controls_.window) {
        kind = ControlKind::Window;
    } else if (hwnd == controls_.picture.hwnd) {
        kind = ControlKind::PictureBox;
    } else if (hwnd == controls_.completeLabel.hwnd || hwnd == controls_.secondsLabel.hwnd) {
        kind = ControlKind::SecondsLabel;
    }
    return scheme_.coloursOf(kind, look);
}

HBRUSH Painter::brushOf(HWND hwnd) {
    const COLORREF colour = colorRefOf(coloursOf(hwnd).background);
    Brush& brush = brushes_[hwnd];
    // A new entry has colour 0, which is black, so the null test is needed: without it a black
    // background would match and return no brush.
    if (brush.brush == nullptr || brush.colour != colour) {
        if (brush.brush != nullptr) {
            DeleteObject(brush.brush);
        }
        brush.brush = CreateSolidBrush(colour);
        brush.colour = colour;
    }
    return brush.brush;
}

bool Painter::eraseBackground(HWND hwnd, HDC dc) {
    // Tested first so that no look is asked for, and no brush entry made, for a window the layout
    // does not keep.
    if (!layout_.knows(hwnd)) {
        return false;
    }
    const RECT area = clientRect(hwnd);
    FillRect(dc, &area, brushOf(hwnd));
    return true;
}

HBRUSH Painter::labelColours(HWND label, HDC dc) {
    const SurfaceColours colours = coloursOf(label);
    SetTextColor(dc, colorRefOf(colours.text));
    SetBkColor(dc, colorRefOf(colours.background));
    // Opaque text fills its own cells with the background colour set above, matching the brush
    // that covers the rest of the label.
    SetBkMode(dc, OPAQUE);
    // The brush stays owned by the cache; the system paints with it and does not delete it.
    return brushOf(label);
}

// --- cards and edges -------------------------------------------------------------------------

void Painter::drawEdge(HDC dc, RECT area, bool raised) const {
    // Two lines a side; the bottom and right lines lie over the top and left ones at the
    // corners.
    const EdgeColours edge = scheme_.edge(raised);
    // The area is a copy that shrinks by one pixel after each pass. For 0,0,10,10 the outer lines
    // lie on rows and columns 0 and 9, the inner ones on 1 and 8.
    for (const auto& [topLeft, bottomRight] :
         {std::pair{edge.outerTopLeft, edge.outerBottomRight},
          std::pair{edge.innerTopLeft, edge.innerBottomRight}}) {
        fill(dc, RECT{area.left, area.top, area.right, area.top + 1}, topLeft);
        fill(dc, RECT{area.left, area.top, area.left + 1, area.bottom}, topLeft);
        fill(dc, RECT{area.left, area.bottom - 1, area.right, area.bottom}, bottomRight);
        fill(dc, RECT{area.right - 1, area.top, area.right, area.bottom}, bottomRight);
        InflateRect(&area, -1, -1);
    }
}

void Painter::drawPictureEdge(HWND picture) {
    // A window context also covers the non-client border, which an ordinary client context would
    // clip away.
    HDC dc = GetWindowDC(picture);
    if (dc == nullptr) {
        return;
    }
    RECT area{};
    GetWindowRect(picture, &area);
    // Window contexts count from the window's own corner, so a screen rectangle of 100,200,400,500
    // becomes 0,0,300,300.
    OffsetRect(&area, -area.left, -area.top);
    if (scheme_.highContrast()) {
        frame(dc, area, 2, colorRefOf(scheme_.palette().windowText));
    } else {
        drawEdge(dc, area, false);
    }
    ReleaseDC(picture, dc);
}

void Painter::drawCard(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    // In a high-contrast scheme flat, with an edge of one colour; else raised (sunken while
    // pressed) in the design's colours.
    const bool highContrast = scheme_.highContrast();
    const SurfaceColours colours = coloursOf(item.hwndItem);
    // Scaled from 96 DPI and rounded, so the edge is half as wide again at 144 DPI.
    const int edge = MulDiv(kContrastEdgePixels, layout_.dpi(), USER_DEFAULT_SCREEN_DPI);
    FillRect(dc, &area, brushOf(item.hwndItem));
    if (highContrast) {
        frame(dc, area, edge, colorRefOf(colours.edge));
    } else {
        drawEdge(dc, area, !pressed);
    }

    RECT textArea = area;
    InflateRect(&textArea, -2, -2);
    if (pressed && !highContrast) {
        // The text moves one pixel right and down with the sunken edge, so the card looks pushed
        // in.
        OffsetRect(&textArea, 1, 1);
    }
    const std::wstring text = windowText(item.hwndItem);
    auto* font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    // WM_GETFONT gives null for a control that uses the system font; the context then keeps the
    // font it has.
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colorRefOf(colours.text));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textArea,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The context may go on to draw other cards, and a font still selected in it could not be
    // deleted properly.
    if (previous != nullptr) {
        SelectObject(dc, previous);
    }
    if ((item.itemState & ODS_FOCUS) != 0) {
        RECT focus = area;
        if (highContrast) {
            // A ring as wide as the edge, one edge's width inside it.
            InflateRect(&focus, -2 * edge, -2 * edge);
            frame(dc, focus, edge, colorRefOf(colours.edge));
        } else {
            // DrawFocusRect inverts pixels, so a second ring over the first would erase it; the
            // fill at the start of each draw prevents that.
            InflateRect(&focus, -4, -4);
            DrawFocusRect(dc, &focus);
        }
    }
}

void Painter::paintBoard(const CardWindows& cards) {
    // The board with its frame first: its own area, around its cards.
    HWND board = controls_.picture.hwnd;
    RedrawWindow(board, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ERASENOW);
    // Then every shown card, drawn as it draws itself, through one device context of the
    // board: a window paints one at a time, each with a context and an update of its own.
    struct BoardDc {
        // Releases the context on every way out, including an exception from drawCard. The flags
        // leave out DCX_CLIPCHILDREN, so drawing on the board reaches the pixels its card windows
        // cover.
        HWND board;
        HDC dc;
        ~BoardDc() {
            if (dc != nullptr) {
                ReleaseDC(board, dc);
            }
        }
    } const painting{board, GetDCEx(board, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS)};
    if (HDC dc = painting.dc; dc != nullptr) {
        const HWND focused = GetFocus();
        for (std::int16_t index = 1; index <= CardWindows::kLast; ++index) {
            HWND card = cards.window(index);
            // Indexes may have gaps, and hidden cards must not appear on the board.
            if (card == nullptr || IsWindowVisible(card) == 0) {
                continue;
            }
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_BUTTON;
            // The same numbering that cardCommand reverses to find the card's index.
            item.CtlID = static_cast<UINT>(kFirstCardId + index);
            item.itemAction = ODA_DRAWENTIRE;
            item.itemState = card == focused ? ODS_FOCUS : 0;
            item.hwndItem = card;
            item.hDC = dc;
            GetWindowRect(card, &item.rcItem);
            // From screen to board coordinates, as two points: with the board's client corner at
            // 100,200, a card at 130,240,180,300 becomes 30,40,80,100. drawCard works from rcItem,
            // so it need not start at 0,0.
            MapWindowPoints(nullptr, board, reinterpret_cast<POINT*>(&item.rcItem), 2);
            drawCard(item);
        }
    }
    // What the cards would paint is on the screen: nothing is left for them to paint.
    RedrawWindow(board, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME | RDW_ALLCHILDREN);
}

} // namespace platform::win32
