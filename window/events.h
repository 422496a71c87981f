// The events of the main window, the game handler that answers each, and the fault policy for
// the handlers that have no trap of their own. Shared by every front end; no toolkit.
#pragma once

#include "game/game.h"
#include "platform/runtime.h"

#include <cstdint>

namespace window {

enum class Event : std::uint8_t { Load, Twin20, Twin36, CardClick, Timer, Exit };

class EventWiring {
public:
    EventWiring(game::Game& game, platform::Runtime& runtime) : game_(game), runtime_(runtime) {}

    // Runs the handler of `event` (`index` is the clicked card's). A fault that no trap of the
    // handler caught stops the timer, is shown in a message box, and ends the program: the
    // front end then leaves its event loop with exitCode(). Afterwards no event runs any more.
    // Returns false once the program has so ended.
    bool raise(Event event, std::int16_t index = 0);

    // 0, or 1 once a fault outside a trap has ended the program.
    int exitCode() const { return exitCode_; }
    bool ended() const { return exitCode_ != 0; }

private:
    void run(Event event, std::int16_t index);

    game::Game& game_;
    platform::Runtime& runtime_;
    int exitCode_ = 0;
};

} // namespace window
