// Dealing a board: shuffle, numbering, placement, re-deals and faults inside a deal.
#include "fakeruntime.h"
#include "game/game.h"
#include "game/rules.h"
#include "gamefixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>

using game::Game;
using platform::kFalse;
using platform::kTrue;
using testing_support::FakeRuntime;

namespace {

using Fixture = testing_support::GameFixture;
using testing_support::Board;
using testing_support::kBoards;

// The result is compared directly with `oneTo`, so it relies on `rt.cards` being iterated in
// ascending index order.
std::vector<std::int16_t> existingCards(const FakeRuntime& rt) {
    std::vector<std::int16_t> indices;
    for (const auto& entry : rt.cards) {
        indices.push_back(entry.first);
    }
    return indices;
}

// The indices of a complete board. `n` must not be negative, since it is cast to an unsigned size.
std::vector<std::int16_t> oneTo(int n) {
    std::vector<std::int16_t> values(static_cast<std::size_t>(n));
    std::iota(values.begin(), values.end(), std::int16_t{1});
    return values;
}

} // namespace

TEST(Deal, FirstDealShufflesAPermutationAndNumbersThePairs) {
    for (const Board& board : kBoards) {
        SCOPED_TRACE(board.name);
        Fixture f;
        f.deal(board);
        std::vector<std::int16_t> order;
        for (int p = 1; p <= board.cards; ++p) {
            // `cardorder(p)` is the card lying at grid position p. Sorted, the entries must be
            // exactly 1..n, so a card missing or placed twice shows up here.
            order.push_back(f.game.cardorder(p));
        }
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, oneTo(board.cards));
        const int pairs = board.cards / 2;
        // The numbers are not shuffled, only the places: on 20 cards, cards 1 and 11 both carry 1
        // wherever they lie.
        for (int k = 1; k <= pairs; ++k) {
            EXPECT_EQ(f.game.cardnumber(k), k);
            EXPECT_EQ(f.game.cardnumber(k + pairs), k);
        }
        EXPECT_TRUE(f.rt.messages.empty());
    }
}

TEST(Deal, CardsAreCreatedFaceDownInGridOrder) {
    for (const Board& board : kBoards) {
        SCOPED_TRACE(board.name);
        Fixture f;
        f.deal(board);
        EXPECT_EQ(existingCards(f.rt), oneTo(board.cards));
        for (int p = 1; p <= board.cards; ++p) {
            // `created` lists the cards in the order of their creation, counted from 0, so
            // position p is found at p - 1.
            EXPECT_EQ(f.rt.created[static_cast<std::size_t>(p - 1)], f.game.cardorder(p));
        }
        for (const auto& [index, card] : f.rt.cards) {
            EXPECT_EQ(card.visible, kTrue) << index;
            EXPECT_EQ(card.caption, "") << index;
            EXPECT_EQ(card.backColor, 0x00F8E4D8) << index;
            EXPECT_EQ(card.width, 855) << index;
            EXPECT_EQ(card.height, 735) << index;
        }
    }
}

// Cards lie 960 twips apart across and 840 down. The 20-card board has five columns, so position
// 20 is at 600 + 4 * 960 = 4440 and 900 + 3 * 840 = 3420. The 36-card board has six, so position
// 36 is at 120 + 5 * 960 = 4920 and 120 + 5 * 840 = 4320.
TEST(Deal, GridPositionsFollowTheGeometryTable) {
    const struct {
        const Board& board;
        int position;
        platform::Twips left, top;
    } cases[] = {
        {kBoards[0], 1, 600, 900},    {kBoards[0], 5, 4440, 900},   {kBoards[0], 6, 600, 1740},
        {kBoards[0], 20, 4440, 3420}, {kBoards[1], 1, 120, 120},    {kBoards[1], 6, 4920, 120},
        {kBoards[1], 7, 120, 960},    {kBoards[1], 36, 4920, 4320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board.name) + " position " + std::to_string(c.position));
        Fixture f;
        f.deal(c.board);
        // The shuffle decides which card lies at a position, so the card is looked up through
        // `cardorder`.
        const auto& card = f.rt.cards.at(f.game.cardorder(c.position));
        EXPECT_EQ(card.left, c.left);
        EXPECT_EQ(card.top, c.top);
    }
}

TEST(Deal, FreshDealRunsItsStepsInOrder) {
    Fixture f;
    f.rt.setTimeOfDay(9, 5, 7, 640);
    f.rt.log.clear();
    f.game.twin20_Click();
    // Hiding the old message, starting the timer and showing the picture all come before the first
    // card is created.
    const std::vector<std::string> opening(f.rt.log.begin(), f.rt.log.begin() + 4);
    EXPECT_EQ(opening, (std::vector<std::string>{"lblcompletemsg.Visible = 0",
                                                 "Timer1.Enabled = -1", "pictureofwin.Visible = -1",
                                                 "create " + std::to_string(f.game.cardorder(1))}));
    // The 640 ms of the deal are not kept in the text, which holds whole seconds.
    EXPECT_EQ(f.game.starttime, "09:05:07");
    EXPECT_EQ(f.rt.picture.left, 120);
    EXPECT_EQ(f.rt.picture.top, 500);
    EXPECT_EQ(f.rt.picture.width, 6000);
    EXPECT_EQ(f.rt.picture.height, 5300);
    EXPECT_EQ(f.game.twin20active, kTrue);
    EXPECT_EQ(f.game.twin36active, kFalse);
}

TEST(Deal, ReseedsOnceBeforeEachGridPositionAndNeverBeforeARedraw) {
    for (const Board& board : kBoards) {
        SCOPED_TRACE(board.name);
        Fixture f;
        // Counts from here, so a reseed made before the deal does not enter the result.
        const int before = f.rt.reseeds;
        f.deal(board);
        EXPECT_EQ(f.rt.reseeds - before, board.cards);
        // The rejection scan redraws: far more draws than positions.
        EXPECT_GT(f.rt.calls("nextRandom"), board.cards);
    }
}

TEST(Deal, ShuffleTakesTheFirstDrawThatNoEarlierPositionHolds) {
    // The generator repeats values; each position keeps its first unused draw, and the last
    // position redraws until the one value left comes up.
    Fixture f;
    // Aims at the middle of a card's share of [0, 1), clear of rounding at the edges: card 3 gives
    // 2.5 / 20 = 0.125, which scales back to 2.5 and so to card 3.
    const auto draw = [](int card) { return (static_cast<float>(card) - 0.5F) / 20.0F; };
    // Position 1 takes 3. Position 2 rejects 3 and takes 7. Position 3 rejects 3 and 7 and takes
    // 1.
    for (const int card : {3, 3, 7, 3, 7, 1}) {
        f.rt.randoms.push_back(draw(card));
    }
    std::vector<int> expected = {3, 7, 1};
    // Fills positions 4 to 20 with the 17 cards still free, in ascending order, one accepted draw
    // for each.
    for (int card = 2; card <= 20; ++card) {
        if (card == 3 || card == 7) {
            continue;
        }
        if (card == 20) {
            // position 20: 2, 4 and 5 are taken, so it draws until 20 comes
            for (const int taken : {2, 4, 5, 2}) {
                f.rt.randoms.push_back(draw(taken));
            }
        }
        f.rt.randoms.push_back(draw(card));
        expected.push_back(card);
    }
    f.game.twin20_Click();
    for (int p = 1; p <= 20; ++p) {
        EXPECT_EQ(f.game.cardorder(p), expected[static_cast<std::size_t>(p - 1)]) << p;
    }
    // An empty queue shows that the rejected draws were really consumed and the shuffle did not
    // stop early.
    EXPECT_TRUE(f.rt.randoms.empty());
}

TEST(Deal, DrawsScaleInSinglePrecisionAndStayOnTheBoard) {
    // The largest float below one still draws the last card, not one past it.
    Fixture f;
    // This is 1 - 2^-24. Times 36 it rounds in single precision to the float just below 36, whose
    // whole part 35 leads to card 36.
    f.rt.randoms.push_back(0.99999994F);
    f.game.twin36_Click();
    EXPECT_EQ(f.game.cardorder(1), 36);
    EXPECT_TRUE(f.rt.messages.empty());
}

// The interval is closed at 0 and open at 1, so 1.0 itself faults. -1e-7 faults as well, although
// it prints as -0.000000: the check looks at the value, not at its text.
TEST(Deal, RandomNumberOutsideTheUnitIntervalIsATrappedFault) {
    // The message names the number as it came.
    const struct {
        float random;
        const char* shown;
    } cases[] = {
        {1.0F, "1.000000"},
        {-0.25F, "-0.250000"},
        {-1e-7F, "-0.000000"},
        {1234.5678F, "1234.567749"}, // the float nearest to 1234.5678
        {3e20F, "3.000000e+20"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Fixture f;
        f.rt.randoms.push_back(c.random);
        f.game.twin20_Click();
        ASSERT_EQ(f.rt.messages.size(), 1U);
        EXPECT_EQ(f.rt.messages[0], std::string("Floating-point fault: random number ") + c.shown +
                                        " is not in [0, 1)");
        // The bad number comes up in the shuffle, before any card is created, so the board stays
        // empty.
        EXPECT_TRUE(f.rt.cards.empty());
    }
}

TEST(Deal, SameSizeAgainDestroysTheBoardThenDealsAnew) {
    for (const Board& board : kBoards) {
        SCOPED_TRACE(board.name);
        Fixture f;
        f.rt.setTimeOfDay(10, 0, 0);
        f.deal(board);
        f.rt.log.clear();
        f.rt.setTimeOfDay(10, 0, 42);
        f.deal(board);
        // For the same size the old cards go before anything else happens, even before the message
        // label is hidden. With the other size the destruction comes later, inside the fresh deal.
        std::vector<std::string> destroyed(f.rt.log.begin(), f.rt.log.begin() + board.cards);
        std::vector<std::string> expected;
        for (int i = 1; i <= board.cards; ++i) {
            expected.push_back("destroy " + std::to_string(i));
        }
        EXPECT_EQ(destroyed, expected);
        EXPECT_EQ(f.rt.log[static_cast<std::size_t>(board.cards)], "lblcompletemsg.Visible = 0");
        EXPECT_EQ(existingCards(f.rt), oneTo(board.cards));
        // The second deal is made 42 s after the first, so a start time left over from the old
        // board would be seen.
        EXPECT_EQ(f.game.starttime, "10:00:42");
        EXPECT_TRUE(f.rt.messages.empty());
    }
}

TEST(Deal, OtherSizeDestroysTheOtherBoardInsideTheFreshDeal) {
    const struct {
        const Board& first;
        const Board& second;
    } cases[] = {{kBoards[0], kBoards[1]}, {kBoards[1], kBoards[0]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first.name) + " then " + c.second.name);
        Fixture f;
        f.deal(c.first);
        f.rt.log.clear();
        f.deal(c.second);
        // The fresh deal opens with its own steps; the old board goes after the timer starts.
        EXPECT_EQ(f.rt.log[0], "lblcompletemsg.Visible = 0");
        EXPECT_EQ(f.rt.log[1], "Timer1.Enabled = -1");
        for (int i = 1; i <= c.first.cards; ++i) {
            // Two opening steps fill entries 0 and 1, so the destruction of card i is entry i + 1.
            EXPECT_EQ(f.rt.log[static_cast<std::size_t>(i + 1)], "destroy " + std::to_string(i));
        }
        EXPECT_EQ(existingCards(f.rt), oneTo(c.second.cards));
        const bool thirtySix = c.second.cards == 36;
        EXPECT_EQ(f.game.twin36active, thirtySix ? kTrue : kFalse);
        EXPECT_EQ(f.game.twin20active, thirtySix ? kFalse : kTrue);
    }
}

TEST(Deal, FaultWhileDestroyingTheOtherBoardLeavesTheOwnFlagTrue) {
    // The own flag is set before the other board is destroyed, so a fault in that destroy
    // leaves both flags True, with the start time and the timer of the new deal.
    const struct {
        const Board& first;
        const Board& second;
        int failing; // the destroy that faults
    } cases[] = {{kBoards[0], kBoards[1], 1},
                 {kBoards[0], kBoards[1], 20},
                 {kBoards[1], kBoards[0], 1},
                 {kBoards[1], kBoards[0], 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first.name) + " then " + c.second.name + ", destroy " +
                     std::to_string(c.failing) + " faults");
        Fixture f;
        f.setClock({10, 0, 0, 0});
        f.deal(c.first);
        f.setClock({10, 0, 30, 0});
        f.rt.failAt("destroyCard", c.failing);
        f.deal(c.second);
        // This destruction runs inside the fresh deal, so its fault is trapped and shown, and the
        // click returns normally.
        ASSERT_EQ(f.rt.messages, std::vector<std::string>{"Injected failure of destroyCard"});
        EXPECT_EQ(f.game.twin20active, kTrue);
        EXPECT_EQ(f.game.twin36active, kTrue);
        EXPECT_EQ(f.game.starttime, "10:00:30");
        EXPECT_EQ(f.rt.timerEnabled, kTrue);
        // The cards below the failing one are gone: 36 cards failing at 17 leave 36 - 17 + 1 = 20.
        EXPECT_EQ(f.rt.cards.size(), static_cast<std::size_t>(c.first.cards - c.failing + 1));
    }
}

// The arrays serve both sizes, and a 20-card deal writes just entries 1 to 20. The rest keep the
// values of the 36-card board, where card 21 carries 21 - 18 = 3.
TEST(Deal, SmallerBoardAfterLargerLeavesTheUpperEntriesAlone) {
    Fixture f;
    f.game.twin36_Click();
    std::vector<std::int16_t> upperOrder;
    for (int p = 21; p <= 36; ++p) {
        upperOrder.push_back(f.game.cardorder(p));
    }
    f.game.twin20_Click();
    for (int p = 21; p <= 36; ++p) {
        EXPECT_EQ(f.game.cardorder(p), upperOrder[static_cast<std::size_t>(p - 21)]);
        EXPECT_EQ(f.game.cardnumber(p), p - 18);
    }
}

TEST(Deal, DealWithNoBoardInPlayDestroysNothing) {
    Fixture f;
    f.game.twin20_Click();
    // The state that a completion leaves: no flag, no card.
    f.rt.cards.clear();
    f.game.twin20active = kFalse;
    f.rt.log.clear();
    f.game.twin36_Click();
    EXPECT_EQ(std::count_if(f.rt.log.begin(), f.rt.log.end(),
                            [](const std::string& line) { return line.starts_with("destroy"); }),
              0);
    EXPECT_EQ(existingCards(f.rt), oneTo(36));
}

// Nothing is rolled back: the seven cards made before the eighth failed stay, along with the flag,
// the running timer, the start time and the picture.
TEST(Deal, FaultInsideAFreshDealShowsOneBoxAndKeepsWhatWasDone) {
    Fixture f;
    f.rt.failAt("createCard", 8);
    f.game.twin20_Click();
    ASSERT_EQ(f.rt.messages.size(), 1U);
    EXPECT_EQ(f.rt.messages[0], "Injected failure of createCard");
    EXPECT_EQ(f.rt.cards.size(), 7U);
    EXPECT_EQ(f.game.twin20active, kTrue);
    EXPECT_EQ(f.rt.timerEnabled, kTrue);
    EXPECT_FALSE(f.game.starttime.empty());
    EXPECT_EQ(f.rt.picture.visible, kTrue);
}

TEST(Deal, RedealAfterAFaultedDealDestroysOnlyTheCardsThatExist) {
    for (const Board& board : kBoards) {
        SCOPED_TRACE(board.name);
        Fixture f;
        // Cards are created in shuffled order, so the four that exist may have any indices. The
        // flag is True all the same, so the next click destroys a board full of gaps and must skip
        // the missing cards.
        f.rt.failAt("createCard", 5);
        f.deal(board);
        ASSERT_EQ(f.rt.cards.size(), 4U);
        f.deal(board);
        // Still the one message of the first deal: the injected failure strikes once, and the gaps
        // cause no fault of their own.
        EXPECT_EQ(f.rt.messages.size(), 1U);
        EXPECT_EQ(existingCards(f.rt), oneTo(board.cards));
    }
}

TEST(Deal, OtherSizeAfterAFaultedDealDestroysOnlyTheCardsThatExist) {
    Fixture f;
    // Leaves two of the 36 cards, which the 20-card deal must clear away without stumbling over
    // the other 34.
    f.rt.failAt("createCard", 3);
    f.game.twin36_Click();
    f.game.twin20_Click();
    EXPECT_EQ(f.rt.messages.size(), 1U);
    EXPECT_EQ(existingCards(f.rt), oneTo(20));
    EXPECT_EQ(f.game.twin36active, kFalse);
}

TEST(Deal, FaultWhileARedealDestroysIsNotTrapped) {
    Fixture f;
    f.game.twin20_Click();
    f.rt.failAt("destroyCard", 3);
    // A re-deal of the same size destroys the old board outside the trap, so the fault reaches the
    // caller and no box appears. Two cards are gone by the third destroy, which leaves 18.
    EXPECT_THROW(f.game.twin20_Click(), platform::Fault);
    EXPECT_TRUE(f.rt.messages.empty());
    EXPECT_EQ(f.rt.cards.size(), 18U);
}

TEST(Deal, FaultInTheSecondRunOfARedealIsShownOnce) {
    Fixture f;
    f.game.twin36_Click();
    // The count starts when the failure is set up, so the colours set in the first deal do not use
    // it up.
    f.rt.failAt("setBackColor", 10);
    EXPECT_NO_THROW(f.game.twin36_Click());
    EXPECT_EQ(f.rt.messages.size(), 1U);
    // The old 36 cards are already gone, and the tenth new one exists because a card is created
    // before it is coloured.
    EXPECT_EQ(f.rt.cards.size(), 10U);
}
