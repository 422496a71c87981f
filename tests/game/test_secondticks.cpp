// When the clock's timer ticks: just after each whole second of the deal's time of day.
#include "platform/secondticks.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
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
