// The keyboard on the cards: Tab and Shift+Tab move between the shown cards in reading order,
// the arrow keys by row and column (by the narrated layer's board map), Enter turns the card
// that has the focus.
#pragma once

#include "platform/voice.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform::win32 {

class CardWindows;

class CardKeys {
public:
    explicit CardKeys(const CardWindows& cards) : cards_(cards) {}

    void useBoard(const BoardMap& board) { board_ = &board; }
    // A message of the message loop, before it is translated: true when it was one of the keys
    // above and is handled.
    bool handle(const MSG& message) const;

private:
    const CardWindows& cards_;
    const BoardMap* board_ = nullptr;
};

} // namespace platform::win32
