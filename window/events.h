// The events of the main window, the game handler that answers each, and the fault policy for
// the handlers that have no trap of their own. Shared by every front end; no toolkit.
#pragma once

#include "game/game.h"
#include "platform/runtime.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace window {

// Close is the window's own close request (its close box, the system menu, Alt+F4): it unloads
// the window as Exit does, but never waits behind other input.
enum class Event : std::uint8_t { Load, Twin20, Twin36, CardClick, Timer, Exit, Close };

// Runs one handler at a time, whatever the input path. An event raised while a handler runs (in
// the judgement pause or not; from the mouse, the keys, a tap, a screen reader's action or a
// posted message) waits and runs after it, in order. A card that is hidden or gone takes no
// click, and a tick of a timer that is no longer enabled is none.
class EventWiring {
public:
    // Input that waits behind one handler beyond this is more than a person makes during a
    // pause (a key or a click takes about 100 ms); it is dropped. A close is always kept.
    static constexpr std::size_t kMaxWaiting = 32;

    // Told after each handler that ran, with the event and the clicked card's index (0 for
    // the other events), so that the front end can tell and move the focus.
    using AfterHandler = std::function<void(Event, std::int16_t)>;

    EventWiring(game::Game& game, platform::Runtime& runtime, AfterHandler afterHandler = {})
        : game_(game), runtime_(runtime), afterHandler_(std::move(afterHandler)) {}

    // Runs the handler of `event` (`index` is the clicked card's), then every event raised
    // meanwhile. Called while a handler runs, it only queues the event. A fault that no trap of
    // the handler caught stops the timer, is shown in a message box, and ends the program: the
    // front end then leaves its event loop with exitCode(). Afterwards no event runs any more.
    // Returns false once the program has so ended.
    bool raise(Event event, std::int16_t index = 0);

    // True while a handler runs; events raised now wait.
    bool busy() const { return running_; }
    // How many events wait behind the running handler.
    std::size_t waiting() const { return waiting_.size(); }
    // How many events were dropped because too many waited.
    std::size_t dropped() const { return dropped_; }

    // 0, or 1 once a fault outside a trap has ended the program.
    int exitCode() const { return exitCode_; }
    bool ended() const { return exitCode_ != 0; }

private:
    struct Pending {
        Event event;
        std::int16_t index;
        std::uint32_t deals; // deals run when it was raised: a click is for that board's card
    };

    enum class Outcome : std::uint8_t { Ran, Dropped, Ended };

    void queue(Event event, std::int16_t index);
    // Runs one handler under the fault policy, unless it is a click on a card not there.
    Outcome runTrapped(const Pending& pending);
    void run(Event event, std::int16_t index);
    bool takesClick(std::int16_t index);

    game::Game& game_;
    platform::Runtime& runtime_;
    AfterHandler afterHandler_;
    std::deque<Pending> waiting_;
    bool running_ = false;
    std::uint32_t deals_ = 0;
    std::size_t dropped_ = 0;
    int exitCode_ = 0;
};

} // namespace window
