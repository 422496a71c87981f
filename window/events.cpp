// The event wiring of the main window and the policy for a fault outside every trap.
#include "window/events.h"

#include <exception>

namespace window {

void EventWiring::run(Event event, std::int16_t index) {
    switch (event) {
    case Event::Load:
        game_.Form_Load();
        return;
    case Event::Twin20:
        game_.twin20_Click();
        return;
    case Event::Twin36:
        game_.twin36_Click();
        return;
    case Event::CardClick:
        game_.cmdnumber_Click(index);
        return;
    case Event::Timer:
        game_.Timer1_Timer();
        return;
    case Event::Exit:
        game_.exit1_Click();
        return;
    }
}

bool EventWiring::raise(Event event, std::int16_t index) {
    if (ended()) {
        return false;
    }
    try {
        run(event, index);
    } catch (const std::exception& fault) {
        exitCode_ = 1;
        try {
            runtime_.setTimerEnabled(platform::kFalse);
            runtime_.messageBox(fault.what());
        } catch (const std::exception&) {
            // Nothing more can be shown; the program ends all the same.
        }
        return false;
    }
    return true;
}

} // namespace window
