// The events of the main window, the game handler that answers each, and the fault policy for
// the handlers that have no trap of their own. Shared by every front end; no toolkit.
#pragma once

#include "game/game.h"
#include "platform/runtime.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace window {

// Close is the window's own close request (its close box, the system menu, Alt+F4): it unloads
// the window as Exit does, but never waits behind other input. PauseEnd is raised by the
// runtime's one-shot timer when the judgement pause is over.
enum class Event : std::uint8_t { Load, Twin20, Twin36, CardClick, Timer, Exit, Close, PauseEnd };

// What the front end is told after each handler that ran to its end.
struct Handled {
    Event event;
    // The clicked card's index: of the click, or of the second pick whose judgement ran
    // (PauseEnd); 0 for the other events.
    std::int16_t card = 0;
    // What the judgement found, after a PauseEnd; nothing after other events, or when a fault
    // cut the judgement short.
    std::optional<game::Judgement> judgement;
};

// Runs one handler at a time, whatever the input path. An event raised while a handler runs,
// or while a second pick waits for its judgement (the pause), waits and runs after it, in
// order, from the mouse, the keys, a tap, a screen reader's action or a posted message alike.
// The pause itself is state, not a wait: the click's handler returns, the runtime's one-shot
// timer raises PauseEnd, and the judgement runs then as the rest of that click. A card that is
// hidden or gone takes no click, a click waits for the board it was made on, and a tick of a
// timer that is no longer enabled is none.
class EventWiring {
public:
    // Input that waits beyond this is more than a person makes during a pause (a key or a click
    // takes about 100 ms); it is dropped. Only input counts: a waiting tick or close does not.
    static constexpr std::size_t kMaxWaiting = 32;

    // Told after each handler that ran to its end, so that the front end can tell and move the
    // focus: after a second pick's click only once its judgement has run.
    using AfterHandler = std::function<void(const Handled&)>;

    EventWiring(game::Game& game, platform::Runtime& runtime, AfterHandler afterHandler = {})
        : game_(game), runtime_(runtime), afterHandler_(std::move(afterHandler)) {}

    // Runs the handler of `event` (`index` is the clicked card's), then every event raised
    // meanwhile. Called while a handler runs or a judgement is pending, it only queues the
    // event; PauseEnd runs the pending judgement, and is ignored when none is pending. A fault
    // that no trap of the handler caught stops the timer, is shown in a message box, and ends
    // the program: the front end then leaves its event loop with exitCode(). Afterwards no event
    // runs any more. Returns false once the program has so ended.
    bool raise(Event event, std::int16_t index = 0);

    // For a message box that returns before it is closed (the web page's): from hold() until
    // release() every event waits, the rest of the handler that showed the box included, as
    // behind a box that waits. release() then runs what waits, unless a handler or a judgement
    // pause is on; it returns false once the program has ended.
    void hold() { held_ = true; }
    bool release();

    // True while a handler runs, a judgement is pending or the wiring is held; events raised now
    // wait.
    bool busy() const { return running_ || pausing_ || held_; }
    // True from a second pick's click until its judgement runs.
    bool pausing() const { return pausing_; }
    // How many events wait.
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

    static bool isInput(Event event);
    void queue(Event event, std::int16_t index);
    // Runs handlers from `first` on, then what waits, until the queue is empty, a judgement is
    // pending, the wiring is held or the program has ended.
    void runFrom(Pending first);
    // Runs one handler under the fault policy, unless it is a click on a card not there.
    Outcome runTrapped(const Pending& pending);
    void run(Event event, std::int16_t index);
    bool takesClick(std::int16_t index);

    game::Game& game_;
    platform::Runtime& runtime_;
    AfterHandler afterHandler_;
    std::deque<Pending> waiting_;
    bool running_ = false;
    bool pausing_ = false;
    bool held_ = false;
    std::int16_t pausedCard_ = 0; // the second pick that waits for its judgement
    std::uint32_t deals_ = 0;
    std::size_t dropped_ = 0;
    int exitCode_ = 0;
};

} // namespace window
