// When `Timer1` ticks: just after each boundary of the whole seconds that the game clock shows.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

// The game clock shows whole seconds of the time of day at the deal, carried on by the steady
// clock, so a tick between two of those boundaries would change nothing on screen. The first
// tick comes one Interval after the timer is enabled; later ones 1 ms after each boundary,
// never sooner than one Interval after a tick that showed a new second. The boundaries are fixed
// when the timer is enabled, on the steady clock, so a change to the time of day later does not
// move them.
//
// A tick that finds the shown second unchanged came before its boundary: a timer run a little
// early, a coarse clock, or a time of day a few ms behind the steady clock. The next one then
// comes just after that boundary, however soon, rather than one second (or one Interval)
// later, so the label never stays on a second for two and then skips one.
class SecondTicks {
public:
    explicit constexpr SecondTicks(int intervalMs) : intervalMs_(intervalMs) {}

    // The timer is enabled at `steadyNow`, `msIntoSecond` (0..999) past a whole second of the
    // time of day. Returns the delay of the first tick in ms.
    constexpr int start(std::int64_t steadyNow, std::int32_t msIntoSecond) {
        origin_ = steadyNow - msIntoSecond;
        ticked_ = false;
        return intervalMs_;
    }

    // A tick has been handled at `steadyNow`, with the time of day at `timeOfDayMs` (ms since
    // any whole second, such as midnight): the delay of the next one in ms. The label shows
    // the time of day's whole seconds, so this is the form for a front end that reads it.
    constexpr int next(std::int64_t steadyNow, std::int64_t timeOfDayMs) {
        // The enable came at a whole second of the time of day, `steadyNow - origin_` ago.
        const std::int64_t enabledAt = timeOfDayMs - (steadyNow - origin_);
        return plan(steadyNow, floorDiv(enabledAt + 500), floorDiv(timeOfDayMs),
                    timeOfDayMs - floorDiv(timeOfDayMs) * 1000);
    }

    // The same, with the seconds counted on the steady clock from the enable.
    constexpr int next(std::int64_t steadyNow) {
        const std::int64_t since = steadyNow - origin_;
        return plan(steadyNow, 0, floorDiv(since), since - floorDiv(since) * 1000);
    }

    constexpr int intervalMs() const { return intervalMs_; }

private:
    // Ticks come this long after a boundary, so that the second has turned when they run.
    static constexpr int kAfterBoundaryMs = 1;

    static constexpr std::int64_t floorDiv(std::int64_t ms) {
        return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    }

    // `second` is the whole second shown at this tick, `msIntoSecond` (0..999) how far into it;
    // `enabledSecond` the one shown at the enable, for the first tick.
    constexpr int plan(std::int64_t steadyNow, std::int64_t enabledSecond, std::int64_t second,
                       std::int64_t msIntoSecond) {
        if (!ticked_) {
            shownSecond_ = enabledSecond;
        }
        const bool unchanged = second == shownSecond_;
        ticked_ = true;
        shownSecond_ = second;
        if (unchanged) {
            return static_cast<int>(1000 - msIntoSecond + kAfterBoundaryMs);
        }
        const std::int64_t since = steadyNow - origin_;
        const std::int64_t intoSecond = since - floorDiv(since) * 1000;
        const auto delay = static_cast<int>(1000 - intoSecond + kAfterBoundaryMs);
        return std::max(delay, intervalMs_);
    }

    int intervalMs_;
    std::int64_t origin_ = 0;
    bool ticked_ = false;          // a tick since the enable
    std::int64_t shownSecond_ = 0; // the second shown at the latest tick (or the enable)
};

} // namespace platform
