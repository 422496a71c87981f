// Board completion: the check after every judgement, the message and the end of the game.
#include "fakeruntime.h"
#include "game/game.h"
#include "gamefixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using game::Game;
using platform::kFalse;
using platform::kTrue;
using testing_support::FakeRuntime;

namespace {

// The back colour a freshly dealt card has. The completion label is expected to take the same one.
constexpr platform::Colour kFaceDown = 0x00F8E4D8;

using testing_support::Board;
using testing_support::Clock;
using testing_support::kThirtySix;
using testing_support::kTwenty;

// Inherits the base constructors, so `Fixture f(board)` starts with that board already dealt,
// while a plain `Fixture f` leaves the deal to the test, which can then set the time of day first.
struct Fixture : testing_support::GameFixture {
    using GameFixture::GameFixture;
    // Picks cards 1 and 2, which never carry the same number, `times` times.
    void mismatch(int times) {
        // A round adds two to `clickcount` and leaves both cards on the board. The tests run it
        // before any pair is taken, while cards 1 and 2 are still there.
        for (int n = 0; n < times; ++n) {
            click(1);
            click(2);
        }
    }
    // Picks the same card twice, `times` times.
    void sameCard(int times) {
        // Picking one card twice also costs two clicks and takes nothing off, so card 3 is still
        // there for `clearBoard` afterwards.
        for (int n = 0; n < times; ++n) {
            click(3);
            click(3);
        }
    }
    // Takes pairs first..last off a board of `cards` cards.
    void pairs(int cards, int first, int last) {
        // Card k and card k + cards/2 carry the same number: on 20 cards, 1 goes with 11 and 10
        // with 20. `first` and `last` must therefore lie in 1..cards/2, and `cards` must be the
        // size of the board in play.
        for (int k = first; k <= last; ++k) {
            click(k);
            click(k + cards / 2);
        }
    }
    // Adds exactly `cards` clicks when the whole board is still there, which is what the expected
    // attempt counts build on.
    void clearBoard(int cards) { pairs(cards, 1, cards / 2); }
};

// The unit words are fixed, so one second reads "1 Seconds". MessageSpellsOutSecondsAndAttempts
// compares with literal texts instead, so a slip in this helper cannot hide a wrong message.
std::string message(int seconds, int attempts) {
    return "You have completed the game in " + std::to_string(seconds) + " Seconds and " +
           std::to_string(attempts) + " Attempts.";
}

} // namespace

TEST(Completion, ClearingTheWholeBoardEndsTheGame) {
    const struct {
        const Board& board;
        int mismatches;
    } cases[] = {{kTwenty, 0}, {kThirtySix, 0}, {kTwenty, 3}, {kThirtySix, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board.name) + ", mismatches " + std::to_string(c.mismatches));
        const int n = c.board.cards;
        Fixture f;
        f.setClock({14, 0, 0, 0});
        f.deal(c.board);
        // The one tick of this game comes 42 s after the deal. Nothing ticks later, so 42 is the
        // value that the message and the label must show.
        f.passTo({14, 0, 42, 0});
        f.game.Timer1_Timer();
        f.mismatch(c.mismatches);
        f.pairs(n, 1, n / 2 - 1);
        // The first card of the last pair is picked before the mark, so the log taken afterwards
        // holds just what the very last click causes.
        f.click(n / 2);
        const std::size_t mark = f.mark();
        f.click(n);

        // Clicks are counted, not pairs: 20 cards with 3 mismatches give 20 + 2 * 3 = 26.
        const int attempts = n + 2 * c.mismatches;
        std::vector<std::string> expected = {
            "cmdnumber(" + std::to_string(n) + ").BackColor = " + std::to_string(0x00E28A50),
            "cmdnumber(" + std::to_string(n) + ").Caption = \"" + std::to_string(n / 2) + "\"",
            "pause 300",
            "cmdnumber(" + std::to_string(n / 2) + ").Visible = 0",
            "cmdnumber(" + std::to_string(n) + ").Visible = 0",
            "Timer1.Enabled = 0",
            "pictureofwin.Visible = 0",
            "lblcompletemsg.Visible = -1",
            "lblcompletemsg.BackColor = " + std::to_string(kFaceDown),
            "lblcompletemsg.Caption = \"" + message(42, attempts) + "\""};
        // The cards are destroyed last, in ascending index order, when the message is already up.
        for (int i = 1; i <= n; ++i) {
            expected.push_back("destroy " + std::to_string(i));
        }
        EXPECT_EQ(f.logSince(mark), expected);

        EXPECT_EQ(f.rt.timerEnabled, kFalse);
        EXPECT_EQ(f.rt.picture.visible, kFalse);
        EXPECT_EQ(f.rt.completeLabel.visible, kTrue);
        // The expected log has no line for the label's position, so it is checked from the label's
        // state.
        EXPECT_EQ(f.rt.completeLabel.top, 2000);
        EXPECT_EQ(f.rt.completeLabel.left, 120);
        EXPECT_EQ(f.rt.completeLabel.backColor, kFaceDown);
        EXPECT_EQ(f.game.twin20active, kFalse);
        EXPECT_EQ(f.game.twin36active, kFalse);
        EXPECT_TRUE(f.rt.cards.empty());
        EXPECT_EQ(f.game.clickcount, attempts);
        EXPECT_EQ(f.game.elapsedseconds, 42);
        EXPECT_EQ(f.rt.secondsLabel.caption, "42 Seconds");
        // The indices of the last two picks outlive the cards they name; the end of the game does
        // not reset them.
        EXPECT_EQ(f.game.firstindex, n / 2);
        EXPECT_EQ(f.game.secondindex, n);
        EXPECT_TRUE(f.rt.messages.empty());
    }
}

// The seconds come from the deal and the tick, as in 10:00:00 to 10:01:35 = 95, or 23:59:50 to
// 00:00:10 = 20 across midnight. The attempts are the cards plus two for each mismatch or
// same-card round: 20 + 2 + 2 = 24 in the third case.
TEST(Completion, MessageSpellsOutSecondsAndAttempts) {
    const struct {
        const Board& board;
        Clock dealt, ticked;
        int mismatches, sameCard;
        const char* expected;
    } cases[] = {
        {kTwenty,
         {10, 0, 0, 0},
         {10, 1, 35, 0},
         14,
         0,
         "You have completed the game in 95 Seconds and 48 Attempts."},
        {kThirtySix,
         {8, 0, 0, 0},
         {8, 0, 0, 500},
         0,
         0,
         "You have completed the game in 0 Seconds and 36 Attempts."},
        {kTwenty,
         {23, 59, 50, 0},
         {0, 0, 10, 0},
         1,
         1,
         "You have completed the game in 20 Seconds and 24 Attempts."},
        {kThirtySix,
         {9, 0, 0, 0},
         {10, 1, 1, 0},
         0,
         2,
         "You have completed the game in 3661 Seconds and 40 Attempts."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Fixture f;
        f.setClock(c.dealt);
        f.deal(c.board);
        f.passTo(c.ticked);
        f.game.Timer1_Timer();
        f.mismatch(c.mismatches);
        f.sameCard(c.sameCard);
        f.clearBoard(c.board.cards);
        EXPECT_EQ(f.rt.completeLabel.caption, c.expected);
    }
}

// The message uses the stored `elapsedseconds` and does not read the clock again. In the first
// case the last tick is at 10:02:05, which gives 125, although the last pair goes at 10:20:00.
TEST(Completion, SecondsAreThoseOfTheLatestTick) {
    const struct {
        Clock lastTick;
        Clock finished; // the clock when the last pair is picked, with no tick in between
        int seconds;
    } cases[] = {{{10, 2, 5, 0}, {10, 20, 0, 0}, 125}, {{10, 0, 4, 300}, {10, 0, 59, 0}, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Fixture f;
        f.setClock({10, 0, 0, 0});
        f.deal(kTwenty);
        f.passTo({10, 0, 1, 0});
        // An early tick at 1 s makes sure that a later one replaces the value, so the result
        // cannot come from the first tick.
        f.game.Timer1_Timer();
        f.pairs(20, 1, 9);
        f.passTo(c.lastTick);
        f.game.Timer1_Timer();
        f.passTo(c.finished);
        f.pairs(20, 10, 10);
        EXPECT_EQ(f.rt.completeLabel.caption, message(c.seconds, 20));
        EXPECT_EQ(f.game.elapsedseconds, c.seconds);
    }
}

// Tries the first, a middle and the last card of both sizes, so a scan that stops short at either
// end would be noticed.
TEST(Completion, OneCardStillVisibleChangesNothing) {
    const struct {
        const Board& board;
        std::int16_t visible;
    } cases[] = {{kTwenty, 1},    {kTwenty, 10},    {kTwenty, 20},
                 {kThirtySix, 1}, {kThirtySix, 19}, {kThirtySix, 36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board.name) + ": card " + std::to_string(c.visible));
        Fixture f(c.board);
        // Visibility is written straight into the fake's state, so no click or judgement runs and
        // `buttoncheck` is tested alone.
        for (auto& [index, state] : f.rt.cards) {
            state.visible = index == c.visible ? kTrue : kFalse;
        }
        const std::size_t mark = f.mark();
        f.game.buttoncheck();
        EXPECT_TRUE(f.logSince(mark).empty());
        EXPECT_EQ(f.rt.cards.size(), static_cast<std::size_t>(c.board.cards));
        EXPECT_EQ(f.rt.timerEnabled, kTrue);
        EXPECT_EQ(f.rt.picture.visible, kTrue);
        EXPECT_EQ(f.rt.completeLabel.visible, kFalse);
        EXPECT_EQ(c.board.cards == 20 ? f.game.twin20active : f.game.twin36active, kTrue);
    }
}

TEST(Completion, LastPairButOneLeavesTheGameRunning) {
    // The judgement of every pair but the last runs the check, which finds two cards visible.
    Fixture f(kThirtySix);
    // Seventeen pairs hide 34 cards, yet all 36 still exist: a matched pair is only made
    // invisible, and destruction waits for the end of the game.
    f.pairs(36, 1, 17);
    EXPECT_EQ(f.rt.cards.size(), 36U);
    EXPECT_EQ(f.rt.timerEnabled, kTrue);
    EXPECT_EQ(f.game.twin36active, kTrue);
    EXPECT_EQ(f.rt.completeLabel.visible, kFalse);
    f.pairs(36, 18, 18);
    EXPECT_TRUE(f.rt.cards.empty());
}

TEST(Completion, WithNoBoardTheCheckDoesNothing) {
    const struct {
        const char* name;
        bool playFirst;
    } cases[] = {{"before the first deal", false}, {"after a completed game", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.playFirst) {
            f.deal(kTwenty);
            f.clearBoard(20);
            ASSERT_EQ(f.game.twin20active, kFalse);
        }
        const std::string shown = f.rt.completeLabel.caption;
        const std::size_t mark = f.mark();
        // An unchanged lookup count shows that the check leaves before asking for any card. After
        // a completed game there is none left to ask for.
        const int lookups = f.rt.calls("card");
        EXPECT_NO_THROW(f.game.buttoncheck());
        EXPECT_TRUE(f.logSince(mark).empty());
        EXPECT_EQ(f.rt.calls("card"), lookups);
        EXPECT_EQ(f.rt.completeLabel.caption, shown);
        EXPECT_TRUE(f.rt.messages.empty());
    }
}

TEST(Completion, AttemptsCountTheClicksOfTheLatestBoardOnly) {
    const struct {
        const char* name;
        const Board& first;
        bool completeFirst;
        int firstClicks; // when not completed: clicks on the first board, left unfinished
        const Board& second;
        int mismatches;
    } cases[] = {
        {"after a completed game", kTwenty, true, 0, kThirtySix, 0},
        {"after a completed game of the same size", kThirtySix, true, 0, kThirtySix, 1},
        {"after a board left with a pick pending", kTwenty, false, 5, kTwenty, 0},
        {"after a board left between pairs", kThirtySix, false, 4, kTwenty, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.first);
        f.mismatch(2);
        if (c.completeFirst) {
            f.clearBoard(c.first.cards);
            // Two mismatches add four clicks, and without a tick since the deal the seconds are 0.
            ASSERT_EQ(f.rt.completeLabel.caption, message(0, c.first.cards + 4));
        } else {
            // Picks cards 5, 6, 7 and so on, whose numbers all differ. Five clicks make two
            // mismatches and a pending pick; four end exactly between pairs.
            for (int i = 1; i <= c.firstClicks; ++i) {
                f.click(i + 4);
            }
        }
        // The new deal has to drop a pending pick as well as the count. Otherwise the first click
        // on the new board would be judged against a card of the old one.
        f.deal(c.second);
        f.mismatch(c.mismatches);
        f.clearBoard(c.second.cards);
        const int attempts = c.second.cards + 2 * c.mismatches;
        EXPECT_EQ(f.rt.completeLabel.caption, message(0, attempts));
        EXPECT_EQ(f.game.clickcount, attempts);
        EXPECT_TRUE(f.rt.messages.empty());
    }
}

TEST(Completion, FaultWhileDestroyingLeavesTheRemainingCards) {
    const struct {
        const Board& board;
        int failing; // the card whose destruction faults
    } cases[] = {{kTwenty, 1}, {kTwenty, 20}, {kThirtySix, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board.name) + ": card " + std::to_string(c.failing));
        Fixture f(c.board);
        f.pairs(c.board.cards, 1, c.board.cards / 2 - 1);
        // Destruction runs upwards from card 1, so the nth destroy is that of card n. With 19
        // failing on 36 cards, 18 are gone and cards 19 to 36 remain.
        f.rt.failAt("destroyCard", c.failing);
        EXPECT_NO_THROW(f.pairs(c.board.cards, c.board.cards / 2, c.board.cards / 2));
        ASSERT_EQ(f.rt.messages.size(), 1U);
        EXPECT_EQ(f.rt.messages[0], "Injected failure of destroyCard");
        EXPECT_EQ(f.rt.cards.size(), static_cast<std::size_t>(c.board.cards - c.failing + 1));
        EXPECT_EQ(f.rt.cards.begin()->first, c.failing);
        EXPECT_EQ(f.game.twin20active, kFalse);
        EXPECT_EQ(f.game.twin36active, kFalse);
        EXPECT_EQ(f.rt.timerEnabled, kFalse);
        // The message is complete although the destruction broke off, because the label is filled
        // before the first card goes.
        EXPECT_EQ(f.rt.completeLabel.caption, message(0, c.board.cards));
    }
}
