// What the parts of the Win32 runtime services share and nothing else needs.
#pragma once

#include "platform/colour.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string>

namespace platform::win32::detail {

// Applies the pending layout; posted when the first change of a handler is recorded.
inline constexpr UINT kApplyLayout = WM_APP + 2;
// A screen reader's press on a card (wParam: the card's serial number), posted to the board.
inline constexpr UINT kCardAction = WM_APP + 3;

// A function of a system library, or null.
template <typename Function> Function systemFunction(HMODULE library, const char* name) {
    if (library == nullptr) {
        return nullptr;
    }
    // Through the generic function type, which any function pointer converts to and from.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

inline std::string cardText(std::int16_t index) {
    return "Card " + std::to_string(index);
}

inline COLORREF colorRefOf(Rgb colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

inline void fill(HDC dc, const RECT& area, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// A frame `width` pixels wide just inside `area`.
inline void frame(HDC dc, const RECT& area, int width, COLORREF colour) {
    fill(dc, RECT{area.left, area.top, area.right, area.top + width}, colour);
    fill(dc, RECT{area.left, area.bottom - width, area.right, area.bottom}, colour);
    fill(dc, RECT{area.left, area.top, area.left + width, area.bottom}, colour);
    fill(dc, RECT{area.right - width, area.top, area.right, area.bottom}, colour);
}

inline RECT clientRect(HWND hwnd) {
    RECT area{};
    GetClientRect(hwnd, &area);
    return area;
}

} // namespace platform::win32::detail
