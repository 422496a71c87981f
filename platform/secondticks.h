// When `Timer1` ticks: just after each boundary of the whole seconds that the game clock shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace platform {

// The game clock shows whole seconds of the time of day at the deal, carried on by the steady
// clock, so a tick between two of those boundaries would change nothing on screen. The first
// tick comes one Interval after the timer is enabled; later ones 1 ms after each boundary,
// never sooner than one Interval after a tick that showed a new second. The boundaries are
// fixed when the timer is enabled, on the steady clock, so a change to the time of day later
// does not move them.
//
// A tick that finds the shown second unchanged came before the second turned on screen: a
// timer run a little early, a coarse clock, or a time of day a little behind the steady clock.
// The next one then comes just after the next second's boundary, however soon, rather than one
// second (or one Interval) later; where that boundary has passed already on the steady clock,
// one Interval later, for a short while, after which the ticks aim that much later. So the
// label never stays on a second for two and then skips one.
//
// One tick at a time: a front end tells when its timer has fired (`fired`) and stops it; the next
// tick is planned once the game has handled that one (`handled`), which may be after a judgement
// pause that the tick waited for. A tick told handled that did not fire since the timer was
// started (twice, or after a stop or a restart) plans nothing.
class SecondTicks {
public:
    // What a tick did to the seconds on screen.
    enum class Shown { NewSecond, SameSecond };

    explicit constexpr SecondTicks(int intervalMs) : intervalMs_(intervalMs) {}

    // The timer is enabled at `steadyNow`, `msIntoSecond` (0..999) past a whole second of the
    // time of day. Returns the delay of the first tick in ms.
    constexpr int start(std::int64_t steadyNow, std::int32_t msIntoSecond) {
        origin_ = steadyNow - msIntoSecond;
        outstanding_ = false;
        ticked_ = false;
        retried_ = false;
        return intervalMs_;
    }

    // The timer is disabled: a tick that fired before is never handled.
    constexpr void stop() { outstanding_ = false; }

    // The timer has fired; the front end raises its tick, and plans no other until it is handled.
    constexpr void fired() { outstanding_ = true; }

    // The tick that fired has been handled at `steadyNow`: the delay of the next one in ms, or
    // none where no tick is waiting to be handled.
    constexpr std::optional<int> handled(std::int64_t steadyNow, bool newSecond) {
        if (!std::exchange(outstanding_, false)) {
            return std::nullopt;
        }
        return next(steadyNow, newSecond ? Shown::NewSecond : Shown::SameSecond);
    }

    // A tick has been handled at `steadyNow`, and `shown` tells whether it changed the seconds
    // on screen (which follow the time of day, read by the tick itself): the delay of the next
    // one in ms.
    constexpr int next(std::int64_t steadyNow, Shown shown) {
        return plan(steadyNow - origin_, shown, kSlackMs);
    }

    // The same where the front end does not tell what is shown: the seconds are taken to turn
    // at the steady clock's boundaries.
    constexpr int next(std::int64_t steadyNow) {
        const std::int64_t second = floorDiv(steadyNow - origin_);
        const bool turned = !ticked_ || second != steadySecond_;
        steadySecond_ = second;
        return plan(steadyNow - origin_, turned ? Shown::NewSecond : Shown::SameSecond, 0);
    }

    constexpr int intervalMs() const { return intervalMs_; }

private:
    // Ticks come this long after a boundary, so that the second has turned when they run.
    static constexpr int kAfterBoundaryMs = 1;
    // How far the time of day may read ahead of or behind the steady clock's boundaries.
    static constexpr int kSlackMs = 20;

    static constexpr std::int64_t floorDiv(std::int64_t ms) {
        return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    }

    // `since` is the steady time since the whole second before the enable; the seconds shown
    // may turn up to `slack` ms away from the steady clock's boundaries.
    constexpr int plan(std::int64_t since, Shown shown, int slack) {
        if (shown == Shown::NewSecond) {
            // The second after the one shown before, or later where ticks were missed; one that
            // turned up to `slack` before a steady boundary is taken as the one before it.
            const std::int64_t now = std::max<std::int64_t>(floorDiv(since - slack), 0);
            shownSecond_ = ticked_ ? std::max(shownSecond_ + 1, now) : now;
            // It turned only after a tick or more past the boundary: the time of day's
            // boundaries lie that much later, and the next ticks aim there.
            const std::int64_t late = since - shownSecond_ * 1000 - kAfterBoundaryMs;
            if (retried_ && late > 0 && late <= slack + intervalMs_) {
                origin_ += late;
                since -= late;
            }
            retried_ = false;
        } else if (!ticked_ || since >= (shownSecond_ + 1) * 1000 + slack) {
            // Still the same second well past the boundary: the time of day follows other
            // boundaries (it was set since the enable); wait for the next one of ours.
            shownSecond_ = floorDiv(since);
            retried_ = false;
        }
        ticked_ = true;
        const auto delay = static_cast<int>((shownSecond_ + 1) * 1000 + kAfterBoundaryMs - since);
        if (shown == Shown::NewSecond) {
            return std::max(delay, intervalMs_);
        }
        if (delay > 0) {
            return delay;
        }
        retried_ = true;
        return intervalMs_;
    }

    int intervalMs_;
    std::int64_t origin_ = 0;
    bool outstanding_ = false;      // a tick fired and has not been handled
    bool ticked_ = false;           // a tick since the enable
    bool retried_ = false;          // the latest tick found the second unchanged past a boundary
    std::int64_t shownSecond_ = 0;  // the steady second whose number the label shows
    std::int64_t steadySecond_ = 0; // the steady second of the latest tick (the form without)
};

} // namespace platform
