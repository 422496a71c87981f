// The game clock: whole seconds that really passed since the deal, worked out at every tick.
#include "fakeruntime.h"
#include "game/game.h"
#include "gamefixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using game::Game;
using platform::kFalse;
using testing_support::FakeRuntime;

namespace {

using testing_support::Clock;

std::string text(const Clock& t) {
    return std::to_string(t.hours) + ":" + std::to_string(t.minutes) + ":" +
           std::to_string(t.seconds) + "." + std::to_string(t.milliseconds);
}

struct Fixture : testing_support::GameFixture {
    void dealAt(const Clock& t, void (Game::*handler)() = &Game::twin20_Click) {
        setClock(t);
        (game.*handler)();
    }
    // Real time passes by `ms`, then the timer ticks.
    void tickAfter(std::int32_t ms) {
        rt.advance(ms);
        game.Timer1_Timer();
    }
};

struct Tick {
    std::int32_t afterMs; // real time since the previous tick (or the deal)
    std::int32_t seconds;
};

void expectShown(const Fixture& f, std::int32_t seconds) {
    EXPECT_EQ(f.game.elapsedseconds, seconds);
    EXPECT_EQ(f.rt.secondsLabel.caption, std::to_string(seconds) + " Seconds");
}

std::int32_t wholeSecondOfDay(const FakeRuntime& rt) {
    return rt.clock.millisecond / 1000;
}

} // namespace

TEST(Clock, TickShowsTheWholeSecondsSinceTheDeal) {
    const struct {
        Clock dealt;
        std::int32_t afterMs;
        const char* caption;
    } cases[] = {
        {{10, 0, 0, 0}, 0, "0 Seconds"},
        {{10, 0, 0, 0}, 999, "0 Seconds"},
        {{10, 0, 0, 0}, 1000, "1 Seconds"},
        // The seconds turn where the time of day's do: 100 ms after a deal at .900.
        {{10, 0, 0, 900}, 99, "0 Seconds"},
        {{10, 0, 0, 900}, 100, "1 Seconds"},
        {{10, 0, 0, 900}, 1099, "1 Seconds"},
        {{10, 0, 0, 0}, 59'999, "59 Seconds"},
        {{10, 0, 0, 0}, 60'000, "60 Seconds"},
        {{10, 0, 0, 0}, 3'600'000, "3600 Seconds"},
        {{0, 0, 0, 0}, 86'399'999, "86399 Seconds"},
        // A game longer than a day goes on counting.
        {{12, 0, 0, 0}, 86'400'000 + 5'000, "86405 Seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("dealt " + text(c.dealt) + ", tick " + std::to_string(c.afterMs) + " ms on");
        Fixture f;
        f.dealAt(c.dealt);
        f.tickAfter(c.afterMs);
        EXPECT_EQ(f.rt.secondsLabel.caption, c.caption);
        EXPECT_EQ(f.rt.secondsLabel.caption, std::to_string(f.game.elapsedseconds) + " Seconds");
    }
}

TEST(Clock, WithTheTimeOfDayUnchangedItEqualsTheDifferenceOfTheTimesOfDay) {
    // Whatever the deal's place inside its second, and at every ms of the next three seconds,
    // the shown value is the time of day's whole seconds now minus those at the deal.
    for (const int dealtMs : {0, 1, 499, 998, 999}) {
        SCOPED_TRACE("dealt at ms " + std::to_string(dealtMs));
        Fixture f;
        f.dealAt({10, 0, 0, dealtMs});
        const std::int32_t dealtSecond = wholeSecondOfDay(f.rt);
        for (int ms = 0; ms < 3'000; ++ms) {
            f.tickAfter(1);
            ASSERT_EQ(f.game.elapsedseconds, wholeSecondOfDay(f.rt) - dealtSecond)
                << "at " << ms + 1 << " ms after the deal";
        }
    }
}

TEST(Clock, TicksWorkFromTheDealNotFromTheirNumber) {
    // Ticks come late, close together or not at all; each one works the value out afresh.
    Fixture f;
    f.dealAt({10, 0, 0, 0});
    const Tick ticks[] = {{500, 0}, {6'500, 7}, {10, 7}, {112'990, 120}, {0, 120}};
    for (const Tick& tick : ticks) {
        SCOPED_TRACE("tick " + std::to_string(tick.afterMs) + " ms on");
        f.tickAfter(tick.afterMs);
        expectShown(f, tick.seconds);
    }
}

TEST(Clock, CaptionIsSetAtEveryTick) {
    Fixture f;
    f.dealAt({10, 0, 0, 0});
    f.rt.advance(4'000);
    f.rt.log.clear();
    for (int n = 0; n < 3; ++n) {
        f.tickAfter(10);
    }
    EXPECT_EQ(f.rt.log, std::vector<std::string>(3, "lblsecond.Caption = \"4 Seconds\""));
}

TEST(Clock, NextTickAfterANewDealCountsFromThatDeal) {
    const struct {
        const char* name;
        void (Game::*first)();
        void (Game::*second)();
    } cases[] = {{"same size", &Game::twin20_Click, &Game::twin20_Click},
                 {"36 after 20", &Game::twin20_Click, &Game::twin36_Click},
                 {"20 after 36", &Game::twin36_Click, &Game::twin20_Click},
                 {"36 again", &Game::twin36_Click, &Game::twin36_Click}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.dealAt({10, 0, 0, 0}, c.first);
        f.tickAfter(300'000);
        f.rt.advance(700);
        (f.game.*c.second)();
        // The deal itself leaves the shown value alone until the next tick.
        expectShown(f, 300);
        EXPECT_EQ(f.game.starttime, "10:05:00");
        f.tickAfter(299);
        expectShown(f, 0);
        f.tickAfter(1);
        expectShown(f, 1);
        f.tickAfter(2'000);
        expectShown(f, 3);
    }
}

TEST(Clock, ChangesToTheTimeOfDayDuringAGameChangeNothing) {
    // Ticks every 250 ms of real time for 20 s; after 6 s the time of day is set to `setTo`,
    // or (with `setTo` null) left to run on. The label shows the real seconds throughout.
    struct Change {
        Clock dealt;
        const Clock* setTo;
    };
    const Clock back5s{10, 0, 1, 300};    // 10:00:06.300 set back by 5 s
    const Clock back2h{8, 0, 6, 300};     // set back by 2 h
    const Clock forward1h{11, 0, 6, 300}; // set forward by 1 h
    const Clock toJustBeforeMidnight{23, 59, 58, 0};
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"across midnight", {{23, 59, 50, 300}, nullptr}},
        {"set back by 5 s", {{10, 0, 0, 300}, &back5s}},
        {"set back by 2 h", {{10, 0, 0, 300}, &back2h}},
        {"set forward by 1 h", {{10, 0, 0, 300}, &forward1h}},
        {"set to just before midnight", {{10, 0, 0, 300}, &toJustBeforeMidnight}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.dealAt(c.change.dealt);
        std::int32_t passed = 0;
        while (passed < 20'000) {
            if (passed == 6'000 && c.change.setTo != nullptr) {
                f.setClock(*c.change.setTo);
            }
            f.tickAfter(250);
            passed += 250;
            ASSERT_EQ(f.game.elapsedseconds, (300 + passed) / 1000) << "after " << passed << " ms";
        }
        expectShown(f, 20);
    }
}

TEST(Clock, BeforeTheFirstDealTheClockIsStoppedAndBlank) {
    Fixture f;
    EXPECT_EQ(f.rt.timerEnabled, kFalse);
    EXPECT_EQ(f.rt.calls("setTimerEnabled"), 0);
    EXPECT_EQ(f.rt.secondsLabel.caption, "");
    EXPECT_EQ(f.rt.calls("setCaption"), 0);
    EXPECT_EQ(f.game.elapsedseconds, 0);
}

TEST(Clock, StartTimeThatIsNoTimeIsAnUntrappedFault) {
    const struct {
        const char* name;
        const char* starttime;
    } cases[] = {{"never dealt", ""},
                 {"hour out of range", "24:00:00"},
                 {"no seconds", "10:00"},
                 {"words", "noon"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.dealAt({10, 0, 0, 0});
        f.tickAfter(8'000);
        f.game.starttime = c.starttime;
        f.rt.advance(1'000);
        EXPECT_THROW(f.game.Timer1_Timer(), platform::Fault);
        EXPECT_TRUE(f.rt.messages.empty());
        expectShown(f, 8);
    }
}

TEST(Clock, AFaultyDealLeavesTheClockCountingFromTheDealBefore) {
    // The time of day or the steady clock failing in a fresh deal: the fault is trapped and the
    // clock goes on from the previous deal, with `starttime` unchanged.
    for (const char* operation : {"now", "steadyMilliseconds"}) {
        SCOPED_TRACE(operation);
        Fixture f;
        f.dealAt({10, 0, 0, 0});
        f.rt.advance(30'000);
        f.rt.failAt(operation);
        f.game.twin36_Click();
        ASSERT_EQ(f.rt.messages.size(), 1U);
        EXPECT_EQ(f.game.starttime, "10:00:00");
        f.tickAfter(500);
        expectShown(f, 30);
    }
}
