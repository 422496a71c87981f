// When the clock's timer ticks: just after each whole second of the deal's time of day.
#include "platform/secondticks.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using platform::SecondTicks;

namespace {

constexpr int kInterval = 10;

// Runs the schedule for `seconds` of steady time from an enable at `enabledAt`, `msIntoSecond`
// past a whole second; each tick is handled `late(n)` ms after it was due. Returns the steady
// times of the ticks, as ms after the whole second before the enable.
template <typename Late>
std::vector<std::int64_t> run(std::int64_t enabledAt, std::int32_t msIntoSecond, int seconds,
                              Late late) {
    SecondTicks ticks(kInterval);
    std::vector<std::int64_t> at;
    std::int64_t now = enabledAt + ticks.start(enabledAt, msIntoSecond);
    const std::int64_t origin = enabledAt - msIntoSecond;
    for (int n = 0; now - origin < seconds * 1000LL; ++n) {
        now += late(n);
        at.push_back(now - origin);
        now += ticks.next(now);
    }
    return at;
}

} // namespace

TEST(SecondTicks, FirstTickComesOneIntervalAfterEnabling) {
    for (const std::int32_t ms : {0, 1, 500, 989, 999}) {
        SCOPED_TRACE(ms);
        SecondTicks ticks(kInterval);
        EXPECT_EQ(ticks.start(123'456, ms), kInterval);
    }
}

TEST(SecondTicks, LaterTicksComeJustAfterEachSecondOnceASecond) {
    const struct {
        const char* name;
        int (*late)(int);
    } handling[] = {{"on time", [](int) { return 0; }},
                    {"3 ms late", [](int) { return 3; }},
                    {"0..8 ms late", [](int n) { return n * 5 % 9; }}};
    for (const auto& h : handling) {
        for (const std::int32_t ms : {0, 1, 300, 989, 990, 995, 999}) {
            SCOPED_TRACE(std::string(h.name) + ", enabled " + std::to_string(ms) +
                         " ms into a second");
            const std::vector<std::int64_t> at = run(5'000'000 + ms, ms, 30, h.late);
            ASSERT_GE(at.size(), 29U);
            EXPECT_EQ(at[0], ms + kInterval + h.late(0));
            for (std::size_t n = 1; n < at.size(); ++n) {
                SCOPED_TRACE("tick " + std::to_string(n));
                // 1 ms after a boundary (plus the handling's lateness; up to one Interval after
                // it when the previous tick came just before it), in the second after the
                // previous tick's: the shown seconds change at every tick and never lag.
                const int late = h.late(static_cast<int>(n));
                const bool previousJustBefore = at[n - 1] % 1000 > 1000 - kInterval;
                if (previousJustBefore) {
                    EXPECT_GE(at[n] % 1000, 1 + late);
                    EXPECT_LE(at[n] % 1000, kInterval + late);
                } else {
                    EXPECT_EQ(at[n] % 1000, 1 + late);
                }
                EXPECT_EQ(at[n] / 1000, at[n - 1] / 1000 + 1);
            }
        }
    }
}

TEST(SecondTicks, NextTickIsNeverSoonerThanOneInterval) {
    const struct {
        std::int64_t handledAt; // ms after the whole second before the enable
        int delay;
    } cases[] = {{10, 991},   {1'000, 1'001}, {1'001, 1'000}, {1'500, 501},
                 {1'990, 11}, {1'991, 10},    {1'995, 10},    {1'999, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handledAt);
        SecondTicks ticks(kInterval);
        ticks.start(70'000, 0);
        EXPECT_EQ(ticks.next(70'000 + c.handledAt), c.delay);
    }
}

// A tick that finds the second unchanged plans the next one just after the boundary, however
// soon that is (sooner than one Interval): the catch-up that keeps the label from lagging.
TEST(SecondTicks, ASameSecondTickPlansTheNextJustAfterTheBoundary) {
    using Shown = SecondTicks::Shown;
    struct Tick {
        std::int64_t handledAt; // ms after the whole second before the enable
        Shown shown;
        int delay; // the next tick's delay, as planned
    };
    struct Case {
        const char* name;
        std::vector<Tick> ticks;
    };
    const Case cases[] = {
        {"same second at 10 and 997", {{10, Shown::SameSecond, 991}, {997, Shown::SameSecond, 4}}},
        {"new second at 10, same at 997",
         {{10, Shown::NewSecond, 991}, {997, Shown::SameSecond, 4}}},
        {"same second 1 ms before the boundary",
         {{10, Shown::NewSecond, 991}, {1'000, Shown::SameSecond, 1}}},
        {"a second on, same second 6 ms before the boundary",
         {{10, Shown::NewSecond, 991},
          {1'001, Shown::NewSecond, 1'000},
          {1'995, Shown::SameSecond, 6}}},
        {"the boundary passed: one Interval",
         {{10, Shown::NewSecond, 991}, {1'003, Shown::SameSecond, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecondTicks ticks(kInterval);
        ticks.start(0, 0);
        for (const Tick& t : c.ticks) {
            EXPECT_EQ(ticks.next(t.handledAt, t.shown), t.delay) << "tick at " << t.handledAt;
        }
    }
    // The form that reads the steady clock alone: the second tick in the same steady second.
    SecondTicks ticks(kInterval);
    ticks.start(0, 0);
    EXPECT_EQ(ticks.next(10), 991);
    EXPECT_EQ(ticks.next(997), 4);
}

namespace {

// The clocks of a machine as the schedule sees them, in whole ms of a true time `t`.
struct Clocks {
    const char* name;
    int steadyStep;       // the steady clock reads in steps of this many ms (1: exact)
    int timeOfDayStep;    // the same for the time of day
    int (*behind)(int n); // at tick n the time of day reads this many ms behind the steady clock
    int (*early)(int n);  // tick n runs this many ms before the time it was planned for
};

constexpr std::int64_t floorTo(std::int64_t t, int step) {
    return t >= 0 ? t / step * step : -((-t + step - 1) / step) * step;
}

struct TickRun {
    std::vector<std::int64_t> at;    // true time of each tick, ms after the deal's whole second
    std::vector<std::int64_t> shown; // the seconds the label shows after it
    std::int64_t dealAt = 0;         // the true time of the deal's whole second of the day
};

// Runs the schedule with the clocks `c` for `seconds` from an enable `msIntoSecond` past a
// whole second of the time of day. The label shows the time of day's whole seconds since the
// deal's, as the game works them out; the schedule is told whether a tick changed it.
TickRun runOn(const Clocks& c, std::int32_t msIntoSecond, int seconds) {
    constexpr std::int64_t base = 7'200'000; // the deal's whole second, on both clocks
    const auto steady = [&](std::int64_t t) { return floorTo(base + t, c.steadyStep); };
    const auto timeOfDay = [&](std::int64_t t, int n) {
        return floorTo(base + t - c.behind(n), c.timeOfDayStep);
    };
    SecondTicks ticks(kInterval);
    std::int64_t t = msIntoSecond;
    const std::int64_t dealSecond = timeOfDay(t, 0) / 1000;
    std::int64_t due =
        t + ticks.start(steady(t), static_cast<std::int32_t>(timeOfDay(t, 0) % 1000));
    TickRun run;
    run.dealAt = dealSecond * 1000 - base;
    std::int64_t shown = -1; // the label is empty before the first tick
    for (int n = 1; due < seconds * 1000LL; ++n) {
        t = std::max(t + 1, due - c.early(n)); // a tick takes at least 1 ms
        const std::int64_t now = timeOfDay(t, n) / 1000 - dealSecond;
        const auto change =
            now != shown ? SecondTicks::Shown::NewSecond : SecondTicks::Shown::SameSecond;
        shown = now;
        run.at.push_back(t);
        run.shown.push_back(shown);
        due = t + ticks.next(steady(t), change);
    }
    return run;
}

} // namespace

// A timer that runs a few ms early, a coarse clock, or a time of day that reads a little ahead
// of or behind the steady clock (each read, as a browser's reduced timer precision gives it):
// the label still shows every second once, soon after its boundary, and the page still wakes
// only about once a second.
TEST(SecondTicks, NoSecondIsSkippedWhenTimersRunEarlyOrClocksAreCoarse) {
    const Clocks clocks[] = {
        {"exact clocks, timers on time", 1, 1, [](int) { return 0; }, [](int) { return 0; }},
        {"timers 0..3 ms early", 1, 1, [](int) { return 0; }, [](int n) { return n * 7 % 4; }},
        {"timers 2 ms early", 1, 1, [](int) { return 0; }, [](int) { return 2; }},
        {"time of day 0..2 ms behind", 1, 1, [](int n) { return n * 5 % 3; },
         [](int) { return 0; }},
        {"time of day 0..2 ms ahead", 1, 1, [](int n) { return -(n * 5 % 3); },
         [](int) { return 0; }},
        {"time of day 1 ms either way, timers 0..1 ms early", 1, 1, [](int n) { return n % 3 - 1; },
         [](int n) { return n % 2; }},
        {"time of day 1 ms behind, timers 1 ms early", 1, 1, [](int) { return 1; },
         [](int) { return 1; }},
        {"time of day in 16 ms steps", 1, 16, [](int) { return 0; }, [](int) { return 0; }},
        {"time of day in 16 ms steps, timers 0..3 ms early", 1, 16, [](int) { return 0; },
         [](int n) { return n * 7 % 4; }},
        {"steady clock in 16 ms steps", 16, 1, [](int) { return 0; }, [](int) { return 0; }},
        {"both in 16 ms steps, timers 0..3 ms early", 16, 16, [](int) { return 0; },
         [](int n) { return n * 7 % 4; }},
    };
    constexpr int kSeconds = 30;
    for (const Clocks& c : clocks) {
        for (const std::int32_t ms : {0, 1, 7, 500, 990, 999}) {
            SCOPED_TRACE(std::string(c.name) + ", enabled " + std::to_string(ms) +
                         " ms into a second");
            const TickRun run = runOn(c, ms, kSeconds);
            ASSERT_FALSE(run.at.empty());
            // Every second from the deal's on is shown, in order, none skipped.
            for (std::size_t n = 1; n < run.shown.size(); ++n) {
                SCOPED_TRACE("tick " + std::to_string(n) + " at " + std::to_string(run.at[n]));
                EXPECT_GE(run.shown[n], run.shown[n - 1]);
                EXPECT_LE(run.shown[n], run.shown[n - 1] + 1);
            }
            EXPECT_GE(run.shown.back(), kSeconds - 2);
            // Each second shows soon after the time of day turns to it: within one Interval
            // and a step of each clock (the label may not lag behind a second).
            const int lagLimit = kInterval + c.steadyStep + c.timeOfDayStep + 3;
            for (std::int64_t second = 1; second <= run.shown.back(); ++second) {
                SCOPED_TRACE("second " + std::to_string(second));
                const auto first = std::find(run.shown.begin(), run.shown.end(), second);
                if (first == run.shown.end()) {
                    ADD_FAILURE() << "never shown";
                    continue;
                }
                const std::int64_t lag =
                    run.at[static_cast<std::size_t>(first - run.shown.begin())] - run.dealAt -
                    second * 1000;
                EXPECT_LE(lag, lagLimit);
            }
            // About one tick a second: the ticks before a boundary are few.
            EXPECT_LE(run.at.size(), static_cast<std::size_t>(kSeconds * 3));
        }
    }
}

// One tick at a time: only a tick that fired since the timer was started plans the next, once.
TEST(SecondTicks, OnlyAFiredTickPlansTheNextOnce) {
    enum class Step { Fire, Stop, Restart, Handle };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<bool> planned; // for each Handle, whether it planned a tick
    };
    using enum Step;
    const Case cases[] = {
        {"handled before it fired", {Handle, Fire, Handle}, {false, true}},
        {"handled twice", {Fire, Handle, Handle}, {true, false}},
        {"fired twice, handled twice", {Fire, Fire, Handle, Handle}, {true, false}},
        {"stopped after it fired", {Fire, Stop, Handle}, {false}},
        {"restarted after it fired", {Fire, Restart, Handle, Fire, Handle}, {false, true}},
        {"each tick in turn", {Fire, Handle, Fire, Handle, Fire, Handle}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecondTicks ticks(kInterval);
        std::int64_t now = 5'000 + ticks.start(5'000, 0);
        std::vector<bool> planned;
        for (const Step step : c.steps) {
            switch (step) {
            case Fire:
                ticks.fired();
                break;
            case Stop:
                ticks.stop();
                break;
            case Restart:
                now += ticks.start(now, 0);
                break;
            case Handle:
                const auto delay = ticks.handled(now, true);
                planned.push_back(delay.has_value());
                if (delay) {
                    EXPECT_GE(*delay, kInterval);
                    now += *delay;
                }
                break;
            }
        }
        EXPECT_EQ(planned, c.planned);
    }
}

// A handled tick plans as `next` does, by what it showed.
TEST(SecondTicks, AHandledTickPlansByWhatItShowed) {
    SecondTicks told(kInterval);
    SecondTicks planned(kInterval);
    told.start(0, 0);
    planned.start(0, 0);
    for (const auto& [at, shownNew] : {std::pair{10, true}, {1'001, true}, {1'500, false}}) {
        told.fired();
        EXPECT_EQ(told.handled(at, shownNew),
                  planned.next(at, shownNew ? SecondTicks::Shown::NewSecond
                                            : SecondTicks::Shown::SameSecond))
            << "tick at " << at;
    }
}
