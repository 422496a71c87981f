// The game clock: whole seconds since the deal, worked out from the start time at every tick.
#include "fakeruntime.h"
#include "gamefixture.h"
#include "game/game.h"

#include <algorithm>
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
    void tickAt(const Clock& t) {
        setClock(t);
        game.Timer1_Timer();
    }
};

struct Tick {
    Clock at;
    std::int32_t seconds;
};

void expectShown(const Fixture& f, std::int32_t seconds) {
    EXPECT_EQ(f.game.elapsedseconds, seconds);
    EXPECT_EQ(f.rt.secondsLabel.caption, std::to_string(seconds) + " Seconds");
}

} // namespace

TEST(Clock, TickShowsTheWholeSecondsSinceTheDeal) {
    const struct {
        Clock dealt, ticked;
        const char* caption;
    } cases[] = {
        {{10, 0, 0, 0}, {10, 0, 0, 0}, "0 Seconds"},
        {{10, 0, 0, 0}, {10, 0, 0, 999}, "0 Seconds"},
        {{10, 0, 0, 0}, {10, 0, 1, 0}, "1 Seconds"},
        {{10, 0, 0, 900}, {10, 0, 1, 0}, "1 Seconds"},
        {{10, 0, 0, 0}, {10, 0, 59, 999}, "59 Seconds"},
        {{10, 0, 0, 0}, {10, 1, 0, 0}, "60 Seconds"},
        {{10, 0, 0, 0}, {11, 0, 0, 0}, "3600 Seconds"},
        {{0, 0, 0, 0}, {23, 59, 59, 999}, "86399 Seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("dealt " + text(c.dealt) + ", tick " + text(c.ticked));
        Fixture f;
        f.dealAt(c.dealt);
        f.tickAt(c.ticked);
        EXPECT_EQ(f.rt.secondsLabel.caption, c.caption);
        EXPECT_EQ(f.rt.secondsLabel.caption, std::to_string(f.game.elapsedseconds) + " Seconds");
    }
}

TEST(Clock, TicksWorkFromTheStartTimeNotFromTheirNumber) {
    // Ticks come late, early or not at all; each one works the value out afresh.
    Fixture f;
    f.dealAt({10, 0, 0, 0});
    const Tick ticks[] = {{{10, 0, 0, 500}, 0},
                          {{10, 0, 7, 0}, 7},
                          {{10, 0, 7, 10}, 7},
                          {{10, 2, 0, 0}, 120},
                          {{10, 0, 30, 0}, 30}};
    for (const Tick& tick : ticks) {
        SCOPED_TRACE("tick " + text(tick.at));
        f.tickAt(tick.at);
        expectShown(f, tick.seconds);
    }
    // A start time written into the field directly is taken as it stands.
    f.game.starttime = "09:00:00";
    f.tickAt({10, 0, 0, 0});
    expectShown(f, 3600);
}

TEST(Clock, CaptionIsSetAtEveryTick) {
    Fixture f;
    f.dealAt({10, 0, 0, 0});
    f.rt.log.clear();
    for (int n = 0; n < 3; ++n) {
        f.tickAt({10, 0, 4, n * 10});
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
        f.tickAt({10, 5, 0, 0});
        f.dealAt({10, 5, 0, 700}, c.second);
        // The deal itself leaves the shown value alone until the next tick.
        expectShown(f, 300);
        EXPECT_EQ(f.game.starttime, "10:05:00");
        f.tickAt({10, 5, 3, 0});
        expectShown(f, 3);
    }
}

TEST(Clock, CountsOnAcrossMidnight) {
    Fixture f;
    f.dealAt({23, 59, 50, 0});
    const Tick ticks[] = {{{23, 59, 59, 0}, 9},
                          {{0, 0, 0, 0}, 10},
                          {{0, 0, 10, 0}, 20},
                          {{0, 5, 0, 0}, 310},
                          {{23, 59, 49, 0}, 86399}};
    for (const Tick& tick : ticks) {
        SCOPED_TRACE("tick " + text(tick.at));
        f.tickAt(tick.at);
        expectShown(f, tick.seconds);
    }
}

TEST(Clock, ClockSetBackwardsIsFollowedAndNeverNegative) {
    Fixture f;
    f.dealAt({10, 0, 0, 0});
    const Tick ticks[] = {
        {{9, 59, 59, 0}, 86399}, {{9, 0, 0, 0}, 82800}, {{0, 0, 0, 0}, 50400}, {{10, 0, 5, 0}, 5}};
    for (const Tick& tick : ticks) {
        SCOPED_TRACE("tick " + text(tick.at));
        f.tickAt(tick.at);
        expectShown(f, tick.seconds);
        EXPECT_GE(f.game.elapsedseconds, 0);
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
        f.tickAt({10, 0, 8, 0});
        f.game.starttime = c.starttime;
        f.setClock({10, 0, 9, 0});
        EXPECT_THROW(f.game.Timer1_Timer(), platform::Fault);
        EXPECT_TRUE(f.rt.messages.empty());
        expectShown(f, 8);
    }
}
