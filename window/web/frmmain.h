// The main window on a web page: builds the design as DOM elements, owns the game, wires events.
#pragma once

#include "game/game.h"
#include "platform/web/webruntime.h"
#include "window/events.h"
#include "window/narratedruntime.h"

#include <memory>

namespace window::web {

class frmmain {
public:
    explicit frmmain(std::unique_ptr<platform::web::WebRuntime> runtime);
    frmmain(const frmmain&) = delete;
    frmmain& operator=(const frmmain&) = delete;

    // Raises the Load event, then shows the window unless the load handler faulted.
    void load();
    // Raises an event of the page into the event wiring; `detail` is the clicked card's index, or
    // for a tick the start of the timer that fired.
    void dispatch(Event event, int detail);
    // The message box has been closed: the events that waited for it run.
    void boxClosed();

    platform::web::WebRuntime& runtime() { return *runtime_; }
    // The services as the game uses them: the runtime's, narrated.
    NarratedRuntime& narrated() { return narrated_; }

private:
    // Once a fault outside every trap has ended the program, the window goes as at Exit.
    void endIfFaulted();

    std::unique_ptr<platform::web::WebRuntime> runtime_;
    NarratedRuntime narrated_;
    game::Game game_;
    EventWiring events_;
};

// Builds the window on these runtime services, loads and shows it; from then on the page
// hands its events to it. Returns at once: the page runs on.
void run(std::unique_ptr<platform::web::WebRuntime> runtime);

} // namespace window::web
