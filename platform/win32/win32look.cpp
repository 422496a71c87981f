// Colours, fonts and DPI of the Win32 runtime services: colour words, brushes, label colours.
#include "platform/colour.h"
#include "platform/fault.h"
#include "platform/twips.h"
#include "platform/win32/win32internal.h"
#include "platform/win32/win32runtime.h"

#include <cmath>
#include <vector>

namespace platform::win32 {

using detail::clientRect;

// Turns colour words, twips and point sizes into values GDI can use, and caches the fonts and
// brushes made from them. Fonts are shared by controls with the same face until the DPI changes,
// while each control has its own brush, remade when its resolved background colour changes.
// setBackColor records the word and invalidates the control, so the new brush is made when the
// control is next erased or asked for its label colours.
COLORREF toColorRef(Colour colour) {
    const DecodedColour decoded = decodeColour(colour);
    if (decoded.system) {
        return GetSysColor(static_cast<int>(*decoded.system));
    }
    return RGB(decoded.rgb.red, decoded.rgb.green, decoded.rgb.blue);
}

int twipsToPixels(double twips, int dpi) {
    // Scaled as a double and rounded once at the end, halves away from zero: a length of 7 pixels
    // at 96 DPI is 10.5 at 144 and becomes 11.
    return static_cast<int>(std::lround(twips / platform::kTwipsPerPixel * dpi / 96.0));
}

void Win32Runtime::setBackColor(Control control, Colour colour) {
    HWND hwnd = windowOf(control);
    toColorRef(colour); // a colour word that names no colour is a fault here, not when drawn
    Entry& entry = entryOf(hwnd);
    if (entry.look.back == colour) {
        return;
    }
    entry.look.back = colour;
    InvalidateRect(hwnd, nullptr, TRUE);
}

HFONT Win32Runtime::fontFor(const FontFace* face) {
    if (const auto found = fonts_.find(face); found != fonts_.end()) {
        return found->second;
    }
    // A negative height asks for character height without internal leading: 8 points at 96 DPI is
    // 10.67, so -11.
    const int height = -static_cast<int>(std::lround(face->points * dpi_ / 72.0));
    HFONT font = CreateFontW(height, 0, 0, 0, face->bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face->face.c_str());
    if (font == nullptr) {
        throw Fault("The font cannot be made");
    }
    fonts_.emplace(face, font);
    return font;
}

void Win32Runtime::applyFont(HWND hwnd, bool redraw) {
    const Look& look = entryOf(hwnd).look;
    if (look.font != nullptr) {
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(look.font)),
                     redraw ? TRUE : FALSE);
    }
}

void Win32Runtime::setDpi(int dpi) {
    if (dpi == dpi_) {
        return;
    }
    // Pending changes are applied while dpi_ still has the old value; the loop below then places
    // the controls at the new one.
    applyLayout();
    dpi_ = dpi;
    std::vector<HFONT> old;
    for (auto& [face, font] : fonts_) {
        old.push_back(font);
    }
    // With the cache empty, applyFont has to make each font at the new DPI.
    fonts_.clear();
    for (auto& [hwnd, entry] : entries_) {
        if (hwnd != controls_.window) {
            place(hwnd);
            applyFont(hwnd);
        }
    }
    // WM_SETFONT leaves ownership here, and the controls use the old fonts until the loop above
    // has replaced them.
    for (HFONT font : old) {
        DeleteObject(font);
    }
}

// --- drawing ---------------------------------------------------------------------------------

HBRUSH Win32Runtime::brushOf(HWND hwnd) {
    Entry& entry = entryOf(hwnd);
    const COLORREF colour = detail::colorRefOf(coloursOf(hwnd).background);
    // The resolved colour is compared, not the colour word, so a system colour that has changed
    // also gets a new brush.
    if (entry.brush == nullptr || entry.brushColour != colour) {
        if (entry.brush != nullptr) {
            DeleteObject(entry.brush);
        }
        entry.brush = CreateSolidBrush(colour);
        entry.brushColour = colour;
    }
    return entry.brush;
}

bool Win32Runtime::eraseBackground(HWND hwnd, HDC dc) {
    if (entries_.find(hwnd) == entries_.end()) {
        return false;
    }
    const RECT area = clientRect(hwnd);
    FillRect(dc, &area, brushOf(hwnd));
    return true;
}

HBRUSH Win32Runtime::labelColours(HWND label, HDC dc) {
    const SurfaceColours colours = coloursOf(label);
    SetTextColor(dc, detail::colorRefOf(colours.text));
    SetBkColor(dc, detail::colorRefOf(colours.background));
    SetBkMode(dc, OPAQUE);
    return brushOf(label);
}

} // namespace platform::win32
