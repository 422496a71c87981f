// The cards of the Win32 runtime services: making, reusing and destroying their windows.
#include "platform/win32/win32cards.h"

#include "platform/fault.h"
#include "platform/win32/win32internal.h"
#include "platform/win32/win32layout.h"
#include "platform/win32/win32painter.h"
#include "platform/win32/wintext.h"

#include <string>

namespace platform::win32 {

using detail::cardText;

CardWindows::CardWindows(const Controls& controls, Layout& layout, Painter& painter)
    : controls_(controls), layout_(layout), painter_(painter) {
    slots_.setTemplate(controls_.cardTemplate.hwnd);
}

std::int16_t CardWindows::indexOf(HWND hwnd) const {
    if (hwnd == nullptr) {
        return 0;
    }
    for (std::int16_t index = 1; index <= kLast; ++index) {
        if (slots_.exists(index) && slots_.get(index) == hwnd) {
            return index;
        }
    }
    return 0;
}

HWND CardWindows::create(std::int16_t index) {
    slots_.checkNew(index);
    layout_.cardsChanging();
    const HWND model = controls_.cardTemplate.hwnd;
    const std::wstring caption = windowText(model);
    const Look look = layout_.lookOf(model); // a copy: adding the card may move the looks
    const auto id = static_cast<LONG_PTR>(kFirstCardId + index);
    HWND card = nullptr;
    while (card == nullptr && !spare_.empty()) {
        card = spare_.back();
        spare_.pop_back();
        if (IsWindow(card) == 0) { // closed from outside since
            forget(card);
            card = nullptr;
        }
    }
    if (card != nullptr) {
        // The window of a card destroyed before, without an id and hidden or about to be: it
        // becomes this card, with the template's caption and look, and hidden as made.
        SetWindowLongPtrW(card, GWLP_ID, id);
        if (windowText(card) != caption && SetWindowTextW(card, caption.c_str()) == 0) {
            throw Fault(cardText(index) + " cannot be created");
        }
        layout_.reuse(card, look);
    } else {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(model, GWL_STYLE)) &
                           ~static_cast<DWORD>(WS_VISIBLE);
        auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(model, GWLP_HINSTANCE));
        const int dpi = layout_.dpi();
        card =
            CreateWindowExW(0, cardClass(instance), caption.c_str(), style,
                            twipsToPixels(look.left, dpi), twipsToPixels(look.top, dpi),
                            twipsToPixels(look.width, dpi), twipsToPixels(look.height, dpi),
                            controls_.picture.hwnd, reinterpret_cast<HMENU>(id), instance, nullptr);
        if (card == nullptr) {
            throw Fault(cardText(index) + " cannot be created");
        }
        layout_.add(card, look);
        painter_.applyFont(card, false);
    }
    slots_.put(index, card);
    return card;
}

HWND CardWindows::take(std::int16_t index) {
    HWND doomed = slots_.take(index);
    if (IsWindow(doomed) == 0) {
        // The window has gone some other way.
        forget(doomed);
        throw Fault(cardText(index) + " cannot be destroyed");
    }
    layout_.cardsChanging();
    return doomed;
}

void CardWindows::keep(HWND doomed) {
    // Making and destroying a window costs far more than moving one. It is hidden with the
    // layout, so that a card made again in the same handler is only moved; until then its
    // board paints nothing.
    if (GetFocus() == doomed) {
        SetFocus(controls_.window);
    }
    SetWindowLongPtrW(doomed, GWLP_ID, 0);
    layout_.retire(doomed);
    spare_.push_back(doomed);
}

void CardWindows::forget(HWND gone) {
    layout_.forget(gone);
    painter_.forget(gone);
}

} // namespace platform::win32
