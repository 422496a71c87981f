// When `Timer1` ticks: just after each boundary of the whole seconds that the game clock shows.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

// The game clock shows whole seconds of the time of day at the deal, carried on by the steady
// clock, so a tick between two of those boundaries would change nothing on screen. The first
// tick comes one Interval after the timer is enabled; later ones 1 ms after each boundary,
// never sooner than one Interval apart. The boundaries are fixed when the timer is enabled,
// on the steady clock, so a change to the time of day later does not move them.
class SecondTicks {
public:
    explicit constexpr SecondTicks(int intervalMs) : intervalMs_(intervalMs) {}

    // The timer is enabled at `steadyNow`, `msIntoSecond` (0..999) past a whole second of the
    // time of day. Returns the delay of the first tick in ms.
    constexpr int start(std::int64_t steadyNow, std::int32_t msIntoSecond) {
        origin_ = steadyNow - msIntoSecond;
        return intervalMs_;
    }

    // A tick has been handled at `steadyNow`: the delay of the next one in ms.
    constexpr int next(std::int64_t steadyNow) const {
        const std::int64_t since = steadyNow - origin_;
        const std::int64_t intoSecond = ((since % 1000) + 1000) % 1000;
        const auto delay = static_cast<int>(1000 - intoSecond + kAfterBoundaryMs);
        return std::max(delay, intervalMs_);
    }

    constexpr int intervalMs() const { return intervalMs_; }

private:
    // Ticks come this long after a boundary, so that the second has turned when they run.
    static constexpr int kAfterBoundaryMs = 1;

    int intervalMs_;
    std::int64_t origin_ = 0;
};

} // namespace platform
