// The keyboard on the cards: Tab, the arrow keys and Enter.
#include "platform/win32/win32keys.h"

#include "platform/win32/win32cards.h"

#include <cstdint>

namespace platform::win32 {

namespace {

// The bit of a key message's lParam that says the key was down before: an auto-repeat.
constexpr std::uint32_t kKeyWasDown = 1U << 30;

} // namespace

bool CardKeys::handle(const MSG& message) const {
    if (message.message != WM_KEYDOWN) {
        return false;
    }
    if (message.wParam == VK_RETURN) {
        HWND focused = GetFocus();
        if (cards_.indexOf(focused) == 0) {
            return false;
        }
        // A held key repeats its key-down (bit 30: the key was already down); a held Enter is
        // one click, as a held Space is, not a stream of clicks.
        if ((static_cast<std::uint32_t>(message.lParam) & kKeyWasDown) == 0) {
            SendMessageW(focused, BM_CLICK, 0, 0);
        }
        return true;
    }
    if (message.wParam == VK_LEFT || message.wParam == VK_RIGHT || message.wParam == VK_UP ||
        message.wParam == VK_DOWN) {
        const std::int16_t from = cards_.indexOf(GetFocus());
        if (from == 0) {
            return false;
        }
        const int rowStep = message.wParam == VK_UP ? -1 : message.wParam == VK_DOWN ? 1 : 0;
        const int columnStep = message.wParam == VK_LEFT ? -1 : message.wParam == VK_RIGHT ? 1 : 0;
        const std::int16_t to =
            board_ != nullptr ? board_->neighbour(from, rowStep, columnStep) : 0;
        if (to != 0 && cards_.exists(to)) {
            SetFocus(cards_.window(to));
        }
        return true; // at the edge of the board the focus stays
    }
    if (message.wParam != VK_TAB) {
        return false;
    }
    // In reading order, from the card with the focus; from anywhere else, the first (the last).
    HWND focused = GetFocus();
    const std::int16_t from = IsWindowVisible(focused) != 0 ? cards_.indexOf(focused) : 0;
    const bool backwards = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const std::int16_t to = board_ != nullptr ? board_->nextCard(from, backwards) : 0;
    if (to != 0 && cards_.exists(to)) {
        SetFocus(cards_.window(to));
    }
    return true;
}

} // namespace platform::win32
