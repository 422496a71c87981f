// The event wiring of the main window: one handler at a time, the judgement pause as a state
// that holds the game's events, and the policy for a fault outside every trap.
#include "window/events.h"

#include "platform/scopedflag.h"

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
    case Event::Timer: {
        // The timer plans its next tick from whether this one showed a new second.
        const std::int32_t before = game_.elapsedseconds;
        game_.Timer1_Timer();
        runtime_.tickHandled(game_.elapsedseconds != before);
        return;
    }
    case Event::Exit:
        game_.exit1_Click();
        return;
    case Event::Close:
        runtime_.unloadWindow();
        return;
    case Event::PauseEnd:
        game_.judgement();
        return;
    }
}

bool EventWiring::isInput(Event event) {
    switch (event) {
    case Event::Twin20:
    case Event::Twin36:
    case Event::CardClick:
    case Event::Exit:
        return true;
    case Event::Load:
    case Event::Timer:
    case Event::Close:
    case Event::PauseEnd:
        return false;
    }
    return false;
}

bool EventWiring::takesClick(std::int16_t index) {
    // A card that has left the board, or that a deal has replaced, is not there to be clicked.
    return runtime_.cardExists(index) &&
           runtime_.visible(platform::Control{platform::ControlKind::Card, index}) !=
               platform::kFalse;
}

void EventWiring::queue(Event event, std::int16_t index) {
    if (event == Event::Close) {
        // The close goes next, and what waited behind it would only run into a closed window.
        dropped_ += waiting_.size();
        waiting_.clear();
        waiting_.push_back({event, index, deals_});
        return;
    }
    if (!waiting_.empty() && waiting_.back().event == Event::Close) {
        ++dropped_;
        return;
    }
    if (event == Event::Timer) {
        // A tick that waits reads the clock when it runs; one waiting tick says it all.
        for (const Pending& pending : waiting_) {
            if (pending.event == Event::Timer) {
                return;
            }
        }
    }
    if (isInput(event)) {
        std::size_t input = 0;
        for (const Pending& pending : waiting_) {
            if (isInput(pending.event)) {
                ++input;
            }
        }
        if (input >= kMaxWaiting) {
            ++dropped_;
            return;
        }
    }
    waiting_.push_back({event, index, deals_});
}

EventWiring::Outcome EventWiring::runTrapped(const Pending& pending) {
    const Event event = pending.event;
    try {
        // A click waits for the card it was made on: a deal since has replaced that card,
        // whatever card now has its index.
        if ((event == Event::CardClick &&
             (pending.deals != deals_ || !takesClick(pending.index))) ||
            (event == Event::Timer && !runtime_.isTimerEnabled())) {
            return Outcome::Dropped;
        }
        if (event == Event::Twin20 || event == Event::Twin36) {
            ++deals_;
        }
        run(event, pending.index);
    } catch (const std::exception& fault) {
        exitCode_ = 1;
        waiting_.clear();
        pausing_ = false;
        try {
            runtime_.setTimerEnabled(platform::kFalse);
            runtime_.messageBox(fault.what());
        } catch (const std::exception&) {
            // Nothing more can be shown; the program ends all the same.
        }
        return Outcome::Ended;
    }
    return Outcome::Ran;
}

void EventWiring::runFrom(Pending next) {
    // Cleared however the loop is left, a fault in the front end's after-handler work included.
    const platform::ScopedFlag running(running_);
    for (;;) {
        const Outcome outcome = runTrapped(next);
        if (outcome == Outcome::Ended) {
            return;
        }
        if (outcome == Outcome::Ran && next.event == Event::CardClick && game_.judgementPending()) {
            // The click goes on when the pause is over; everything raised until then waits.
            pausing_ = true;
            pausedCard_ = next.index;
            return;
        }
        if (outcome == Outcome::Ran && afterHandler_) {
            Handled handled{next.event, 0, std::nullopt};
            if (next.event == Event::CardClick || next.event == Event::PauseEnd) {
                handled.card = next.index;
            }
            if (next.event == Event::PauseEnd) {
                handled.judgement = game_.judged();
            }
            afterHandler_(handled);
        }
        if (waiting_.empty() || ended() || held_) {
            return;
        }
        next = waiting_.front();
        waiting_.pop_front();
    }
}

bool EventWiring::release() {
    held_ = false;
    if (ended() || running_ || pausing_ || waiting_.empty()) {
        return !ended();
    }
    const Pending next = waiting_.front();
    waiting_.pop_front();
    runFrom(next);
    return !ended();
}

bool EventWiring::raise(Event event, std::int16_t index) {
    if (ended()) {
        return false;
    }
    if (event == Event::PauseEnd) {
        // Only the timer of the pending judgement ends a pause; a stray one changes nothing.
        if (!pausing_ || running_) {
            return true;
        }
        pausing_ = false;
        runFrom({Event::PauseEnd, pausedCard_, deals_});
        return !ended();
    }
    if (busy()) {
        queue(event, index);
        return true;
    }
    runFrom({event, index, deals_});
    return !ended();
}

} // namespace window
