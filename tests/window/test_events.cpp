// The shared event wiring on the recording double: one handler at a time whatever raises the
// event, input that waits behind the judgement pause, hidden cards, closes and floods.
#include "gamefixture.h"
#include "window/events.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::kFalse;
using testing_support::Board;
using testing_support::kThirtySix;
using testing_support::kTwenty;
using window::Event;
using window::EventWiring;

struct Handled {
    Event event;
    std::int16_t card;
    friend bool operator==(const Handled&, const Handled&) = default;
};

struct WiredGame : testing_support::GameFixture {
    std::vector<Handled> handled;
    EventWiring events{game, rt, [this](const window::Handled& done) {
                           handled.push_back({done.event, done.card});
                           judgements.push_back(done.judgement);
                       }};
    std::vector<std::optional<game::Judgement>> judgements;

    WiredGame() { rt.log.clear(); }

    bool raise(Event event, std::int16_t index = 0) { return events.raise(event, index); }

    // Two cards of the board in play with equal numbers, or with different ones.
    std::pair<std::int16_t, std::int16_t> pair(bool equal) const {
        for (std::int16_t first = 1; first <= 36; ++first) {
            for (std::int16_t second = static_cast<std::int16_t>(first + 1); second <= 36;
                 ++second) {
                if (rt.cards.count(first) != 0 && rt.cards.count(second) != 0 &&
                    rt.cards.at(first).visible != kFalse && rt.cards.at(second).visible != kFalse &&
                    (game.cardnumber(first) == game.cardnumber(second)) == equal) {
                    return {first, second};
                }
            }
        }
        ADD_FAILURE() << "no such pair on the board";
        return {1, 2};
    }

    // The pause's timer runs out, and the front end raises its end.
    bool endPause() {
        EXPECT_TRUE(rt.endPause()) << "no pause was running";
        return raise(Event::PauseEnd);
    }

    // Picks `first` and `second`, runs `during` inside the pause of the second pick, then ends
    // the pause.
    void pickDuringPause(std::pair<std::int16_t, std::int16_t> cards,
                         const std::function<void()>& during) {
        ASSERT_TRUE(raise(Event::CardClick, cards.first));
        ASSERT_TRUE(raise(Event::CardClick, cards.second));
        ASSERT_TRUE(events.pausing()) << "the second pick did not pause";
        ASSERT_TRUE(rt.pauseRunning);
        during();
        endPause();
    }

    // Every number of the board in play is carried by exactly two visible face-down cards.
    void expectFreshBoard(std::int16_t cards) const {
        ASSERT_EQ(rt.cards.size(), static_cast<std::size_t>(cards));
        std::map<std::int16_t, int> carriers;
        for (const auto& [index, card] : rt.cards) {
            EXPECT_NE(card.visible, kFalse) << "card " << index;
            EXPECT_EQ(card.caption, "") << "card " << index;
            ++carriers[game.cardnumber(index)];
        }
        EXPECT_EQ(carriers.size(), static_cast<std::size_t>(cards / 2));
        for (const auto& [number, count] : carriers) {
            EXPECT_EQ(count, 2) << "number " << number;
        }
    }
};

Event dealOf(const Board& board) {
    return board.cards == 20 ? Event::Twin20 : Event::Twin36;
}

// A deal chosen during the pause (a screen reader's menu action, say) waits until the pick
// has been judged on the old board; the new board is whole and can be cleared.
struct DealDuringPause {
    const Board* before;
    bool pairPicked;
    const Board* after;
};

class DealDuringPauseTest : public testing::TestWithParam<DealDuringPause> {};

TEST_P(DealDuringPauseTest, WaitsForTheJudgementAndDealsAWholeBoard) {
    const DealDuringPause& c = GetParam();
    WiredGame g;
    ASSERT_TRUE(g.raise(dealOf(*c.before)));
    const auto picked = g.pair(c.pairPicked);
    std::size_t cardsDuringPause = 0;
    g.pickDuringPause(picked, [&] {
        EXPECT_TRUE(g.events.busy());
        EXPECT_TRUE(g.raise(dealOf(*c.after)));
        cardsDuringPause = g.rt.cards.size();
    });
    EXPECT_EQ(cardsDuringPause, static_cast<std::size_t>(c.before->cards))
        << "dealt inside the pause";
    EXPECT_FALSE(g.events.busy());
    EXPECT_TRUE(g.rt.messages.empty()) << g.rt.messages.front();
    g.expectFreshBoard(c.after->cards);
    EXPECT_EQ(g.handled.back(), (Handled{dealOf(*c.after), 0}));
    EXPECT_EQ(g.handled[g.handled.size() - 2], (Handled{Event::PauseEnd, picked.second}));
}

INSTANTIATE_TEST_SUITE_P(Boards, DealDuringPauseTest,
                         testing::Values(DealDuringPause{&kTwenty, true, &kTwenty},
                                         DealDuringPause{&kTwenty, true, &kThirtySix},
                                         DealDuringPause{&kTwenty, false, &kThirtySix},
                                         DealDuringPause{&kThirtySix, true, &kTwenty},
                                         DealDuringPause{&kThirtySix, false, &kTwenty},
                                         DealDuringPause{&kThirtySix, true, &kThirtySix}),
                         [](const testing::TestParamInfo<DealDuringPause>& param) {
                             const DealDuringPause& c = param.param;
                             return std::to_string(c.before->cards) +
                                    (c.pairPicked ? "Pair" : "Mismatch") + "Then" +
                                    std::to_string(c.after->cards);
                         });

TEST(EventWiring, ClicksDuringThePauseRunAfterItInOrder) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const auto mismatch = g.pair(false);
    const auto next = g.pair(true);
    g.pickDuringPause(mismatch, [&] {
        g.raise(Event::CardClick, next.first);
        g.raise(Event::CardClick, next.second);
        EXPECT_EQ(g.events.waiting(), 2U);
        EXPECT_EQ(g.game.clickcount, 2) << "a click ran inside the pause";
    });
    std::vector<Handled> expected{{Event::Twin20, 0},
                                  {Event::CardClick, mismatch.first},
                                  {Event::PauseEnd, mismatch.second},
                                  {Event::CardClick, next.first}};
    EXPECT_EQ(g.handled, expected);
    EXPECT_TRUE(g.events.pausing()) << "the waiting second pick asked for no pause";
    ASSERT_TRUE(g.endPause());
    expected.push_back({Event::PauseEnd, next.second});
    EXPECT_EQ(g.handled, expected);
    EXPECT_EQ(g.game.clickcount, 4);
    EXPECT_EQ(g.rt.cards.at(next.first).visible, kFalse);
    EXPECT_EQ(g.rt.cards.at(next.second).visible, kFalse);
}

// A card that has left the board, or that no board has, takes no click on any path: it is
// no pick, no attempt, and no fault.
TEST(EventWiring, HiddenAndMissingCardsTakeNoClick) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const auto removed = g.pair(true);
    g.raise(Event::CardClick, removed.first);
    g.raise(Event::CardClick, removed.second);
    g.endPause();
    ASSERT_EQ(g.rt.cards.at(removed.first).visible, kFalse);
    const std::int16_t clicks = g.game.clickcount;
    const std::size_t handlers = g.handled.size();

    for (const std::int16_t index :
         {removed.first, removed.second, std::int16_t{27}, std::int16_t{0}}) {
        EXPECT_TRUE(g.raise(Event::CardClick, index)) << "card " << index;
    }
    EXPECT_EQ(g.game.clickcount, clicks);
    EXPECT_EQ(g.handled.size(), handlers);
    EXPECT_TRUE(g.rt.messages.empty());

    // The next real pick is a first pick, not judged against a hidden card.
    const auto next = g.pair(false);
    g.raise(Event::CardClick, next.first);
    EXPECT_EQ(g.rt.pauses.size(), 1U);
    EXPECT_EQ(g.game.firstindex, next.first);
}

// A click queued during the pause on a card that the pause's judgement takes off the board
// is dropped when its turn comes.
TEST(EventWiring, AClickWaitingOnACardThatLeavesIsDropped) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const auto picked = g.pair(true);
    g.pickDuringPause(picked, [&] { g.raise(Event::CardClick, picked.first); });
    EXPECT_EQ(g.game.clickcount, 2);
    EXPECT_EQ(g.rt.pauses.size(), 1U);
}

// A press that waited behind a deal was made on a card of the board before: the new card
// with its index takes none of it.
TEST(EventWiring, AClickWaitingBehindADealIsForACardThatHasGone) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const auto mismatch = g.pair(false);
    const std::int16_t other = g.pair(true).first;
    g.pickDuringPause(mismatch, [&] {
        g.raise(Event::Twin36);
        g.raise(Event::CardClick, other);
    });
    g.expectFreshBoard(36);
    EXPECT_EQ(g.game.clickcount, 0);
    EXPECT_EQ(g.handled.back(), (Handled{Event::Twin36, 0}));
    // A click raised after the deal is for the new board.
    ASSERT_TRUE(g.raise(Event::CardClick, other));
    EXPECT_EQ(g.game.clickcount, 1);
}

TEST(EventWiring, ACloseDuringThePauseGoesNextAndEndsTheRest) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const auto mismatch = g.pair(false);
    g.pickDuringPause(mismatch, [&] {
        for (int i = 0; i < 10; ++i) {
            g.raise(Event::CardClick, mismatch.first);
        }
        g.raise(Event::Close);
        g.raise(Event::Twin36);
        EXPECT_EQ(g.events.waiting(), 1U);
    });
    EXPECT_TRUE(g.rt.unloaded);
    EXPECT_EQ(g.handled.back(), (Handled{Event::Close, 0}));
    EXPECT_EQ(g.rt.cards.size(), 20U) << "a deal ran after the close";
    EXPECT_EQ(g.game.clickcount, 2);
}

// More input than a person makes during one pause is dropped beyond the limit; the game and
// a close behind the flood are unharmed.
TEST(EventWiring, AFloodDuringThePauseIsCutAtTheLimit) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const auto mismatch = g.pair(false);
    const auto other = g.pair(true);
    g.pickDuringPause(mismatch, [&] {
        for (int i = 0; i < 5000; ++i) {
            g.raise(Event::CardClick, i % 2 == 0 ? other.first : other.second);
        }
        EXPECT_EQ(g.events.waiting(), EventWiring::kMaxWaiting);
        g.raise(Event::Close);
    });
    // Those beyond the limit, and those that the close made pointless.
    EXPECT_EQ(g.events.dropped(), 5000U);
    EXPECT_TRUE(g.rt.unloaded);
    EXPECT_EQ(g.game.clickcount, 2);

    WiredGame h;
    ASSERT_TRUE(h.raise(Event::Twin20));
    const auto first = h.pair(false);
    const auto pairOf = h.pair(true);
    h.pickDuringPause(first, [&] {
        for (std::size_t i = 0; i < 3 * EventWiring::kMaxWaiting; ++i) {
            h.raise(Event::CardClick, i % 2 == 0 ? pairOf.first : pairOf.second);
        }
    });
    EXPECT_EQ(h.events.dropped(), 2 * EventWiring::kMaxWaiting);
    // The first two kept clicks were a pick and its second: the rest wait for that judgement.
    ASSERT_TRUE(h.events.pausing());
    EXPECT_EQ(h.events.waiting(), EventWiring::kMaxWaiting - 2);
    ASSERT_TRUE(h.endPause());
    // The kept clicks ran: the pair left at the first two, the rest met hidden cards.
    EXPECT_EQ(h.rt.cards.at(pairOf.first).visible, kFalse);
    EXPECT_EQ(h.game.clickcount, 4);
    EXPECT_TRUE(h.rt.messages.empty());
}

// A message box that returns before it is closed holds the wiring from the handler that shows
// it: a trapped fault in the judgement shows the box, and the click made during the pause waits
// until the box is closed, with what is raised meanwhile behind it.
TEST(EventWiring, AHeldWiringRunsNothingUntilReleased) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const auto mismatch = g.pair(false);
    const std::int16_t later = g.pair(true).first;
    g.pickDuringPause(mismatch, [&] {
        g.raise(Event::CardClick, later);
        // The judgement's first caption fails inside its trap, whose box holds the wiring.
        g.rt.failAt("setCaption");
        g.rt.onMessageBox = [&] { g.events.hold(); };
    });
    ASSERT_EQ(g.rt.messages.size(), 1U);
    EXPECT_TRUE(g.events.busy());
    EXPECT_EQ(g.game.clickcount, 2) << "a click ran while the box was open";
    g.raise(Event::Timer);
    g.raise(Event::CardClick, mismatch.first);
    EXPECT_EQ(g.events.waiting(), 3U);

    ASSERT_TRUE(g.events.release());
    // The two clicks that waited are a pick and its second, which pauses.
    EXPECT_TRUE(g.events.pausing());
    EXPECT_EQ(g.game.clickcount, 4);
    EXPECT_EQ(g.rt.cards.at(later).caption, std::to_string(g.game.cardnumber(later)));
    EXPECT_EQ(g.events.waiting(), 0U);
    EXPECT_EQ(g.rt.messages.size(), 1U);
}

TEST(EventWiring, TicksThatWaitAreOne) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const auto mismatch = g.pair(false);
    g.pickDuringPause(mismatch, [&] {
        for (int i = 0; i < 30; ++i) {
            g.raise(Event::Timer);
        }
        EXPECT_EQ(g.events.waiting(), 1U);
    });
    EXPECT_EQ(g.handled.back(), (Handled{Event::Timer, 0}));
    EXPECT_EQ(g.rt.secondsLabel.caption, "0 Seconds");
}

// A tick that waited behind the handler that cleared the board does not move the stopped
// clock on: the label keeps the seconds that the message reports.
TEST(EventWiring, ATickWaitingBehindTheLastPairIsNone) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    for (int pairs = 10; pairs > 0; --pairs) {
        g.pickDuringPause(g.pair(true), [&] {
            g.rt.advance(2000);
            g.raise(Event::Timer);
        });
    }
    ASSERT_EQ(g.rt.timerEnabled, kFalse);
    ASSERT_FALSE(g.rt.completeLabel.caption.empty());
    EXPECT_EQ(g.rt.completeLabel.caption, "You have completed the game in " +
                                              std::to_string(g.game.elapsedseconds) +
                                              " Seconds and 20 Attempts.");
    EXPECT_EQ(g.rt.secondsLabel.caption, std::to_string(g.game.elapsedseconds) + " Seconds");
}

// A fault outside every trap in a handler that waited ends the program like any other: the
// box is shown, the timer stops, and what still waited never runs.
TEST(EventWiring, AFaultInAWaitingHandlerEndsTheProgram) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const auto mismatch = g.pair(false);
    ASSERT_TRUE(g.raise(Event::CardClick, mismatch.first));
    ASSERT_TRUE(g.raise(Event::CardClick, mismatch.second));
    g.raise(Event::Timer);
    g.raise(Event::Twin36);
    g.rt.failAt("textToTime");
    ASSERT_TRUE(g.rt.endPause());
    EXPECT_FALSE(g.raise(Event::PauseEnd));
    EXPECT_TRUE(g.events.ended());
    EXPECT_EQ(g.events.exitCode(), 1);
    EXPECT_EQ(g.rt.messages.size(), 1U);
    EXPECT_EQ(g.rt.timerEnabled, kFalse);
    EXPECT_EQ(g.rt.cards.size(), 20U) << "the deal that waited behind the fault ran";
    EXPECT_FALSE(g.raise(Event::Twin20));
    EXPECT_FALSE(g.events.busy());
}

// What waits is counted as input only where it is input: ticks, a close and whatever else the
// window is sent do not use up the room of the clicks behind them.
TEST(EventWiring, OnlyInputCountsAgainstTheLimit) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const auto mismatch = g.pair(false);
    const auto pairOf = g.pair(true);
    g.pickDuringPause(mismatch, [&] {
        for (int i = 0; i < 40; ++i) {
            g.raise(Event::Timer);
        }
        for (std::size_t i = 0; i < EventWiring::kMaxWaiting; ++i) {
            g.raise(Event::CardClick, i == 0 ? pairOf.first : pairOf.second);
        }
        EXPECT_EQ(g.events.waiting(), EventWiring::kMaxWaiting + 1);
        EXPECT_EQ(g.events.dropped(), 0U);
        g.raise(Event::CardClick, pairOf.second);
        EXPECT_EQ(g.events.dropped(), 1U);
    });
    // The tick ran first, then the pick and its second, which pauses again.
    ASSERT_TRUE(g.endPause());
    EXPECT_EQ(g.rt.cards.at(pairOf.first).visible, kFalse) << "the press at the limit was lost";
}

// The pause is a state: nothing runs until its timer has run out, however often the front end
// is called meanwhile, and an end of the pause with none pending changes nothing.
TEST(EventWiring, ThePauseEndsOnlyWithItsTimer) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const std::size_t handlers = g.handled.size();
    EXPECT_TRUE(g.raise(Event::PauseEnd));
    EXPECT_EQ(g.handled.size(), handlers) << "a stray end of the pause ran a handler";

    const auto pairOf = g.pair(true);
    ASSERT_TRUE(g.raise(Event::CardClick, pairOf.first));
    ASSERT_TRUE(g.raise(Event::CardClick, pairOf.second));
    ASSERT_EQ(g.rt.pauses, std::vector<std::int32_t>{300});
    EXPECT_TRUE(g.events.busy());
    // Revealed, not yet judged, and the click not yet told as done.
    EXPECT_EQ(g.rt.cards.at(pairOf.second).caption,
              std::to_string(g.game.cardnumber(pairOf.second)));
    EXPECT_NE(g.rt.cards.at(pairOf.second).visible, kFalse);
    EXPECT_EQ(g.handled.size(), handlers + 1);

    ASSERT_TRUE(g.endPause());
    EXPECT_FALSE(g.events.busy());
    EXPECT_EQ(g.rt.cards.at(pairOf.second).visible, kFalse);
    EXPECT_EQ(g.handled.back(), (Handled{Event::PauseEnd, pairOf.second}));
    const game::Judgement pair{game::Verdict::Pair, g.game.cardnumber(pairOf.first),
                               g.game.cardnumber(pairOf.second)};
    EXPECT_EQ(g.judgements.back(), pair);
    // A second end of the same pause is stray.
    EXPECT_TRUE(g.raise(Event::PauseEnd));
    EXPECT_EQ(g.handled.size(), handlers + 2);
}

// A fault inside the judgement meets the click's own trap: its box, and the game goes on, with
// what waited behind the pause run as usual.
TEST(EventWiring, AFaultInTheJudgementIsTrappedByTheClick) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    const auto pairOf = g.pair(true);
    const auto next = g.pair(false);
    ASSERT_TRUE(g.raise(Event::CardClick, pairOf.first));
    ASSERT_TRUE(g.raise(Event::CardClick, pairOf.second));
    g.raise(Event::CardClick, next.first);
    g.rt.failAt("setVisible");
    ASSERT_TRUE(g.endPause());
    EXPECT_FALSE(g.events.ended());
    ASSERT_EQ(g.rt.messages.size(), 1U);
    EXPECT_EQ(g.judgements[g.judgements.size() - 2], std::nullopt)
        << "a judgement cut short was told as found";
    EXPECT_EQ(g.game.clickcount, 3) << "the click that waited did not run";
    EXPECT_EQ(g.game.firstindex, next.first);
}

// Each handled tick tells the timer whether it showed a new second, read from the game's own
// seconds: the label is not read back.
TEST(EventWiring, ATickTellsTheTimerWhetherTheSecondTurned) {
    WiredGame g;
    ASSERT_TRUE(g.raise(Event::Twin20));
    g.rt.advance(1000);
    ASSERT_TRUE(g.raise(Event::Timer));
    g.rt.advance(10);
    ASSERT_TRUE(g.raise(Event::Timer));
    g.rt.advance(1000);
    g.rt.secondsLabel.caption = "not the seconds";
    ASSERT_TRUE(g.raise(Event::Timer));
    EXPECT_EQ(g.rt.ticksHandled, (std::vector<bool>{true, false, true}));
    g.rt.timerEnabled = kFalse;
    ASSERT_TRUE(g.raise(Event::Timer));
    EXPECT_EQ(g.rt.ticksHandled.size(), 3U) << "a tick of a stopped timer was handled";
}

} // namespace
