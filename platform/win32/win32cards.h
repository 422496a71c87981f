// The cards of the Win32 runtime services, the control array `cmdnumber`: which window is which
// card, and making and destroying their windows.
#pragma once

#include "platform/cardslots.h"
#include "platform/win32/win32controls.h"

#include <cstdint>
#include <vector>

namespace platform::win32 {

class Layout;
class Painter;

class CardWindows {
public:
    static constexpr std::int16_t kLast = CardSlots<HWND>::kLast;

    // Cards are made inside the picture box from the card template; their looks go to
    // `layout`, their fonts come from `painter`.
    CardWindows(const Controls& controls, Layout& layout, Painter& painter);
    CardWindows(const CardWindows&) = delete;
    CardWindows& operator=(const CardWindows&) = delete;

    bool exists(std::int16_t index) const { return slots_.exists(index); }
    // The window of an existing card, or the fault for a card that does not exist.
    HWND existing(std::int16_t index) const { return slots_.existing(index); }
    // The window of element `index` (0, the template, included), or null.
    HWND window(std::int16_t index) const { return slots_.get(index); }
    // The card whose window this is, or 0.
    std::int16_t indexOf(HWND hwnd) const;

    // Makes card `index` as a copy of the template, hidden, and returns its window.
    HWND create(std::int16_t index);
    // Takes card `index` off the array and returns its window; the fault for a card that does
    // not exist or whose window has gone.
    HWND take(std::int16_t index);
    // The window of a card just taken off: kept, hidden and without an id, for the next card
    // made.
    void keep(HWND doomed);

private:
    // Drops what is kept of a card window that has gone some other way.
    void forget(HWND gone);

    const Controls& controls_;
    Layout& layout_;
    Painter& painter_;
    CardSlots<HWND> slots_;
    std::vector<HWND> spare_; // windows of destroyed cards, hidden, for cards made later
};

} // namespace platform::win32
