// Card picks: first and second picks, the judgement after the pause, and faults inside a click.
#include "fakeruntime.h"
#include "game/game.h"
#include "gamefixture.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

using game::Game;
using platform::Boolean;
using platform::kFalse;
using platform::kTrue;
using testing_support::FakeRuntime;

namespace {

// The runtime's log writes colours in decimal, so a repaint of card 1 reads
// `cmdnumber(1).BackColor = 16311512`. The log helpers below and the state checks share these two
// constants; a change of colour in the game has to be matched here.
constexpr platform::Colour kFaceDown = 0x00F8E4D8;
constexpr platform::Colour kReveal = 0x00E28A50;

using Fixture = testing_support::GameFixture;
using testing_support::Board;
using testing_support::kThirtySix;
using testing_support::kTwenty;

// The number that card `index` carries on a board of `cards` cards.
std::int16_t numberOf(std::int16_t index, std::int16_t cards) {
    // Twins lie half a board apart. Cards 1..pairs carry their own index and card k + pairs
    // carries k: on 36 cards, card 18 carries 18 and card 30 carries 30 - 18 = 12. The index must
    // be from 1 to `cards`.
    const std::int16_t pairs = static_cast<std::int16_t>(cards / 2);
    return index <= pairs ? index : static_cast<std::int16_t>(index - pairs);
}

// Gives the name under which the log records a card. The step helpers below build on it, and whole
// log slices are compared as text, so even a change of spacing would fail those tests.
std::string card(int index) {
    return "cmdnumber(" + std::to_string(index) + ")";
}

using Lines = std::vector<std::string>;

// Joins the steps in the order given and keeps duplicates. Both matter, since the tests compare
// the exact sequence: a card picked twice is expected to have its caption emptied twice.
Lines lines(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The two steps that turn card `index` face up with `number` on it.
Lines revealed(int index, int number) {
    // The colour comes before the caption. The fault test relies on this order: it takes element
    // [0] alone as what remains when setting the caption fails.
    return {card(index) + ".BackColor = " + std::to_string(kReveal),
            card(index) + ".Caption = \"" + std::to_string(number) + "\""};
}

// Both ends are included. A complete repaint is 1 to the board's size, hidden cards too; a smaller
// `last` describes a repaint that a fault cut short.
Lines repainted(int first, int last) {
    Lines result;
    for (int i = first; i <= last; ++i) {
        result.push_back(card(i) + ".BackColor = " + std::to_string(kFaceDown));
    }
    return result;
}

Lines emptied(int index) {
    return {card(index) + ".Caption = \"\""};
}

Lines hidden(int index) {
    return {card(index) + ".Visible = 0"};
}

// The pause separates the reveal from the judgement in the expected logs. Its 300 is also checked
// as a value in the runtime's list of pauses.
const Lines kPause = {"pause 300"};

bool mentionsOverflow(std::string text) {
    // The text is a copy, so lowering it in place leaves the caller's message alone. The lambda
    // takes unsigned char because `std::tolower` is undefined for negative values other than EOF,
    // which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("overflow") != std::string::npos;
}

// Every visible card but `pending` is face down; `pending` (0: none) shows its number.
void expectOnlyPendingRevealed(const FakeRuntime& rt, std::int16_t pending, std::int16_t cards) {
    for (const auto& [index, state] : rt.cards) {
        // Cards of a removed pair keep their number and the reveal colour while hidden, so they
        // would fail the face-down checks. A hidden `pending` card is skipped as well: a caller
        // that needs it visible must check that itself.
        if (state.visible == kFalse) {
            continue;
        }
        SCOPED_TRACE("card " + std::to_string(index));
        // Card indices start at 1, so a `pending` of 0 matches no card and every visible one is
        // expected face down.
        if (index == pending) {
            EXPECT_EQ(state.caption, std::to_string(numberOf(index, cards)));
            EXPECT_EQ(state.backColor, kReveal);
        } else {
            EXPECT_EQ(state.caption, "");
            EXPECT_EQ(state.backColor, kFaceDown);
        }
    }
}

} // namespace

TEST(Picks, OddClicksAreFirstPicksAndEvenClicksAreJudged) {
    const struct {
        const char* name;
        const Board& board;
        std::vector<std::int16_t> clicks;
        // Each click counts, the same card twice included: {6, 6, 16} gives 3. The parity of the
        // count decides the kind of pick, so card 16 there is a first pick.
        std::int16_t clickcount;
        std::size_t pauses;
        // The first pick's fields outlive its judgement. After {3, 4} they still hold 3 and 3, and
        // the next odd click replaces them: card 15 on 20 cards stores 15 and 15 - 10 = 5.
        std::int16_t firstindex, firstnumber;
        std::int16_t pending; // the card left face up, 0 for none
    } cases[] = {
        {"one click", kTwenty, {3}, 1, 0, 3, 3, 3},
        {"a mismatch", kTwenty, {3, 4}, 2, 1, 3, 3, 0},
        {"a first pick after a mismatch", kTwenty, {3, 4, 15}, 3, 1, 15, 5, 15},
        {"a first pick after a pair", kTwenty, {3, 13, 7}, 3, 1, 7, 7, 7},
        {"a first pick after the same card twice", kTwenty, {6, 6, 16}, 3, 1, 16, 6, 16},
        {"two judged pairs of clicks", kTwenty, {1, 2, 19, 20}, 4, 2, 19, 9, 0},
        {"a card above the first half", kThirtySix, {30}, 1, 0, 30, 12, 30},
        {"three clicks on 36 cards", kThirtySix, {30, 31, 36}, 3, 1, 36, 18, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board.name) + ": " + c.name);
        Fixture f(c.board);
        // The fixture's click carries a second pick through the pause and its judgement, so the
        // state checked below is the settled one. Calling `cmdnumber_Click` directly stops at the
        // pause.
        f.click(c.clicks);
        EXPECT_EQ(f.game.clickcount, c.clickcount);
        EXPECT_EQ(f.rt.pauses.size(), c.pauses);
        EXPECT_EQ(f.game.firstindex, c.firstindex);
        EXPECT_EQ(f.game.firstnumber, c.firstnumber);
        expectOnlyPendingRevealed(f.rt, c.pending, c.board.cards);
        EXPECT_TRUE(f.rt.messages.empty());
    }
}

TEST(Picks, FirstPickRevealsTheCardAndEndsTheClick) {
    Fixture f(kThirtySix);
    // The mark is taken after the deal, so the slice compared below holds the click's own steps
    // and none of the board's setup.
    const std::size_t mark = f.mark();
    f.click(25);
    EXPECT_EQ(f.logSince(mark), revealed(25, 7));
    // Reading `Visible` belongs to the completion check, which follows a judgement. A count of 0
    // shows that a first pick does not reach it.
    EXPECT_EQ(f.rt.calls("visible"), 0);
}

TEST(Picks, NumberJudgedIsTheNumberShown) {
    // Card 4 is made to show 1, the number of cards 1 and 11: picked with card 1 it is a pair.
    Fixture f(kTwenty);
    // Cards 1 and 4 are not half a board apart, so a judgement worked out from the indices would
    // call them a mismatch. The pair below proves that the stored number decides.
    f.game.cardnumber(4) = 1;
    f.click(std::vector<std::int16_t>{1, 4});
    EXPECT_EQ(f.game.secondnumber, 1);
    EXPECT_EQ(f.game.matchresult, kTrue);
    EXPECT_EQ(f.rt.cards.at(1).visible, kFalse);
    EXPECT_EQ(f.rt.cards.at(4).visible, kFalse);
}

TEST(Picks, NumberIsReadBackFromTheCaption) {
    // Faults while reading the caption back stop the pick before its number is stored.
    const struct {
        const char* operation;
        bool secondPick;
    } cases[] = {
        {"caption", false}, {"textToInteger", false}, {"caption", true}, {"textToInteger", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + (c.secondPick ? " in a second pick" : ""));
        Fixture f(kTwenty);
        if (c.secondPick) {
            f.click(2);
        }
        // No card carries -7, so finding it afterwards proves that the second number was not
        // written, which a leftover 0 or a real card number could not show so clearly.
        f.game.secondnumber = -7;
        // The fault is armed after the optional first pick, which must succeed for the click on
        // card 5 to be a second pick.
        f.rt.failAt(c.operation);
        const std::int16_t firstnumberBefore = f.game.firstnumber;
        f.click(5);
        ASSERT_EQ(f.rt.messages.size(), 1U);
        EXPECT_EQ(f.rt.messages[0], std::string("Injected failure of ") + c.operation);
        // The caption is set before it is read back, so the card shows its number even though the
        // pick fails.
        EXPECT_EQ(f.rt.cards.at(5).caption, "5");
        if (c.secondPick) {
            // The index is stored before the number is read. After this fault the index is
            // therefore new and the number old, and no pause has started that could lead to a
            // judgement.
            EXPECT_EQ(f.game.secondindex, 5);
            EXPECT_EQ(f.game.secondnumber, -7);
            EXPECT_TRUE(f.rt.pauses.empty());
        } else {
            EXPECT_EQ(f.game.firstindex, 5);
            EXPECT_EQ(f.game.firstnumber, firstnumberBefore);
        }
    }
}

TEST(Picks, PairLeavesTheBoardAfterThePause) {
    const struct {
        const Board& board;
        std::int16_t first, second;
    } cases[] = {{kTwenty, 1, 11}, {kTwenty, 20, 10}, {kThirtySix, 5, 23}, {kThirtySix, 36, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board.name) + ": " + std::to_string(c.first) + " and " +
                     std::to_string(c.second));
        Fixture f(c.board);
        f.click(c.first);
        // `auto` makes a full copy here. A reference would follow the second click's changes, and
        // the comparison with the untouched cards would prove nothing.
        const auto before = f.rt.cards;
        const std::size_t mark = f.mark();
        f.click(c.second);
        const int number = numberOf(c.second, c.board.cards);
        // Cards are hidden in the order they were picked, not by index: picks 20 and 10 hide card
        // 20 first.
        EXPECT_EQ(f.logSince(mark),
                  lines({revealed(c.second, number), kPause, hidden(c.first), hidden(c.second)}));
        EXPECT_EQ(f.rt.pauses, std::vector<std::int32_t>{300});
        EXPECT_EQ(f.game.matchresult, kTrue);
        for (const std::int16_t picked : {c.first, c.second}) {
            const auto& state = f.rt.cards.at(picked);
            EXPECT_EQ(state.visible, kFalse) << picked;
            // Removing a pair changes visibility alone. Caption and colour stay as revealed, which
            // later checks on boards with removed cards have to allow for.
            EXPECT_EQ(state.caption, std::to_string(number)) << picked;
            EXPECT_EQ(state.backColor, kReveal) << picked;
        }
        for (const auto& [index, state] : f.rt.cards) {
            if (index == c.first || index == c.second) {
                continue;
            }
            const auto& old = before.at(index);
            EXPECT_EQ(state.visible, old.visible) << index;
            EXPECT_EQ(state.caption, old.caption) << index;
            EXPECT_EQ(state.backColor, old.backColor) << index;
        }
    }
}

TEST(Picks, MismatchRepaintsTheWholeBoardAndEmptiesOnlyThePickedCaptions) {
    const struct {
        const Board& board;
        std::int16_t removedPair; // cards k and k + N/2 leave the board first
        std::int16_t first, second;
    } cases[] = {
        {kTwenty, 2, 1, 20}, {kTwenty, 10, 13, 5}, {kThirtySix, 18, 1, 2}, {kThirtySix, 1, 36, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board.name) + ": " + std::to_string(c.first) + " and " +
                     std::to_string(c.second));
        Fixture f(c.board);
        const std::int16_t pairs = static_cast<std::int16_t>(c.board.cards / 2);
        const std::int16_t twin = static_cast<std::int16_t>(c.removedPair + pairs);
        f.click(std::vector<std::int16_t>{c.removedPair, twin});
        // The removal must have worked, or the checks on hidden cards below would describe another
        // board. It also leaves the result at true, so the false expected later shows that the
        // mismatch wrote it.
        ASSERT_EQ(f.game.matchresult, kTrue);
        f.click(c.first);
        const std::size_t mark = f.mark();
        f.click(c.second);
        // The repaint runs over all indices without skipping removed cards, then the two picked
        // captions are emptied in pick order.
        EXPECT_EQ(f.logSince(mark),
                  lines({revealed(c.second, numberOf(c.second, c.board.cards)), kPause,
                         repainted(1, c.board.cards), emptied(c.first), emptied(c.second)}));
        EXPECT_EQ(f.game.matchresult, kFalse);
        for (const auto& [index, state] : f.rt.cards) {
            SCOPED_TRACE("card " + std::to_string(index));
            EXPECT_EQ(state.backColor, kFaceDown);
            const bool removed = index == c.removedPair || index == twin;
            EXPECT_EQ(state.visible, removed ? kFalse : kTrue);
            // Removed cards get the face-down colour from the repaint but keep their caption: with
            // pair 18 and 36 gone, both still read "18".
            EXPECT_EQ(state.caption, removed ? std::to_string(c.removedPair) : "");
        }
        EXPECT_TRUE(f.rt.messages.empty());
    }
}

TEST(Picks, SameCardTwiceCountsTwoClicksAndTurnsItFaceDown) {
    const struct {
        const Board& board;
        std::int16_t index;
        Boolean matchresult;
    } cases[] = {{kTwenty, 7, kTrue},
                 {kTwenty, 20, kFalse},
                 {kThirtySix, 36, kTrue},
                 {kThirtySix, 1, kFalse}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board.name) + ": card " + std::to_string(c.index));
        Fixture f(c.board);
        // The result is preset to both values across the cases, because picking the same card
        // twice must leave it as it was. With one preset, a write of that same value would go
        // unnoticed.
        f.game.matchresult = c.matchresult;
        f.click(c.index);
        const std::size_t mark = f.mark();
        f.click(c.index);
        // First and second pick are the same card here, and each is emptied in its own step, so
        // the line for that caption appears twice.
        EXPECT_EQ(f.logSince(mark),
                  lines({revealed(c.index, numberOf(c.index, c.board.cards)), kPause,
                         repainted(1, c.board.cards), emptied(c.index), emptied(c.index)}));
        EXPECT_EQ(f.game.clickcount, 2);
        EXPECT_EQ(f.game.matchresult, c.matchresult);
        const auto& state = f.rt.cards.at(c.index);
        EXPECT_EQ(state.visible, kTrue);
        EXPECT_EQ(state.caption, "");
        EXPECT_EQ(state.backColor, kFaceDown);
        // The board stays in play and the next click is a first pick.
        EXPECT_EQ(f.rt.cards.size(), static_cast<std::size_t>(c.board.cards));
        f.click(c.index);
        // Still one pause after the third click: it was taken as a first pick and waits for a
        // partner.
        EXPECT_EQ(f.rt.pauses.size(), 1U);
        EXPECT_EQ(f.game.firstindex, c.index);
    }
}

TEST(Picks, SecondCardShowsItsNumberWhileThePauseBegins) {
    const struct {
        const char* name;
        const Board& board;
        std::int16_t first, second;
    } cases[] = {
        {"mismatch", kTwenty, 2, 9}, {"pair", kThirtySix, 4, 22}, {"same card", kTwenty, 6, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.board);
        f.click(std::vector<std::int16_t>{c.first, c.second});
        std::map<std::int16_t, std::string> expected;
        // The map comparison covers every card, so each one needs an entry, with an empty caption
        // for those not picked. For the same card twice, the two assignments below write one key
        // with the same number.
        for (std::int16_t i = 1; i <= c.board.cards; ++i) {
            expected[i] = "";
        }
        expected[c.first] = std::to_string(numberOf(c.first, c.board.cards));
        expected[c.second] = std::to_string(numberOf(c.second, c.board.cards));
        // The runtime records the captions as the pause begins. Had the second card been revealed
        // later, its entry would be empty here and the player would not see its number during the
        // pause.
        ASSERT_EQ(f.rt.captionsDuringPause.size(), 1U);
        EXPECT_EQ(f.rt.captionsDuringPause[0], expected);
    }
}

TEST(Picks, PickPendingWhenANewBoardIsDealtIsDropped) {
    const struct {
        const Board& first;
        std::int16_t pending;
        const Board& second;
        std::int16_t next; // the first click on the new board
    } cases[] = {
        {kTwenty, 3, kTwenty, 13},       // the pending card's twin on a board of the same size
        {kTwenty, 3, kThirtySix, 21},    // a card with the pending number on the other size
        {kThirtySix, 30, kTwenty, 12},   // the pending card does not exist on the new board
        {kThirtySix, 5, kThirtySix, 23}, // the twin again, on 36 cards
        {kThirtySix, 25, kTwenty, 7},    // a card with the pending number on 20 cards
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first.name) + " card " + std::to_string(c.pending) + ", then " +
                     c.second.name + " card " + std::to_string(c.next));
        Fixture f(c.first);
        f.click(c.pending);
        f.deal(c.second);
        // The deal must put the count back to 0. With the old 1 left in place, the next click
        // would count as 2 and be judged against a card picked on the previous board.
        EXPECT_EQ(f.game.clickcount, 0);
        f.click(c.next);
        EXPECT_TRUE(f.rt.messages.empty());
        EXPECT_TRUE(f.rt.pauses.empty());
        EXPECT_EQ(f.game.clickcount, 1);
        EXPECT_EQ(f.game.firstindex, c.next);
        EXPECT_EQ(f.game.firstnumber, numberOf(c.next, c.second.cards));
        expectOnlyPendingRevealed(f.rt, c.next, c.second.cards);
        // The helper above skips hidden cards, so this count makes sure that none is hidden: a
        // pending pick must not have removed anything from the new board.
        EXPECT_EQ(std::count_if(f.rt.cards.begin(), f.rt.cards.end(),
                                [](const auto& entry) { return entry.second.visible == kTrue; }),
                  c.second.cards);
        // The new board then plays as usual: the twin of that card completes a pair.
        const std::int16_t pairs = static_cast<std::int16_t>(c.second.cards / 2);
        // The twin lies half a board away in whichever direction stays on the board: on 20 cards,
        // 13 gives 3 and 7 gives 17.
        const std::int16_t twin =
            static_cast<std::int16_t>(c.next > pairs ? c.next - pairs : c.next + pairs);
        f.click(twin);
        EXPECT_TRUE(f.rt.messages.empty());
        EXPECT_EQ(f.game.matchresult, kTrue);
        EXPECT_EQ(f.rt.cards.at(c.next).visible, kFalse);
        EXPECT_EQ(f.rt.cards.at(twin).visible, kFalse);
    }
}

TEST(Picks, ClickCountOverflowsAtTheHighestCount) {
    const struct {
        std::int16_t before;
        bool overflows;
        std::int16_t after;
    } cases[] = {{32766, false, 32767}, {32767, true, 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE("click count " + std::to_string(c.before));
        Fixture f(kTwenty);
        f.click(4);
        // The count is set directly to reach the limit of 16 bits. From 32766 the next click makes
        // 32767, which is odd, so card 14 becomes a new first pick although card 4 was already
        // waiting.
        f.game.clickcount = c.before;
        f.click(14);
        EXPECT_EQ(f.game.clickcount, c.after);
        EXPECT_TRUE(f.rt.pauses.empty());
        // The reveal comes before the count goes up, so card 14 shows its number in both cases,
        // even when counting fails.
        EXPECT_EQ(f.rt.cards.at(14).caption, "4");
        EXPECT_EQ(f.rt.cards.at(14).backColor, kReveal);
        EXPECT_EQ(f.rt.cards.at(14).visible, kTrue);
        if (c.overflows) {
            ASSERT_EQ(f.rt.messages.size(), 1U);
            EXPECT_TRUE(mentionsOverflow(f.rt.messages[0])) << f.rt.messages[0];
            // A failed count leaves the picks alone: card 4 is still the first index and no second
            // index was stored.
            EXPECT_EQ(f.game.firstindex, 4);
            EXPECT_EQ(f.game.secondindex, 0);
        } else {
            EXPECT_TRUE(f.rt.messages.empty());
            EXPECT_EQ(f.game.firstindex, 14);
        }
    }
}

TEST(Picks, EveryClickAfterTheOverflowShowsOneBoxAndLeavesItsCardRevealed) {
    Fixture f(kThirtySix);
    f.game.clickcount = 32767;
    // Cards 5 and 23 are twins on 36 cards, since 23 - 18 = 5. They would leave the board if any
    // of these clicks reached a judgement.
    const std::int16_t clicks[] = {5, 23, 5};
    for (std::size_t n = 0; n < std::size(clicks); ++n) {
        SCOPED_TRACE("click on card " + std::to_string(clicks[n]));
        EXPECT_NO_THROW(f.click(clicks[n]));
        EXPECT_EQ(f.rt.messages.size(), n + 1);
        EXPECT_EQ(f.rt.cards.at(clicks[n]).caption, "5");
        EXPECT_EQ(f.rt.cards.at(clicks[n]).backColor, kReveal);
    }
    EXPECT_EQ(f.game.clickcount, 32767);
    EXPECT_TRUE(f.rt.pauses.empty());
    EXPECT_EQ(f.game.matchresult, kFalse);
    EXPECT_EQ(f.rt.cards.at(5).visible, kTrue);
    EXPECT_EQ(f.rt.cards.at(23).visible, kTrue);
}

TEST(Picks, FaultInsideASecondPickShowsOneBoxAndEndsTheClickThere) {
    // First pick: card 2 (number 2). The second pick is card 4 (a mismatch), card 12 (its twin)
    // or card 2 again. `nth` counts the calls of `operation` from the start of the second click.
    const auto box = [](const std::string& operation) {
        return Lines{"box \"Injected failure of " + operation + "\""};
    };
    const struct {
        const char* name;
        std::int16_t second;
        const char* operation;
        // For example, the 4th `setBackColor` fails at card 3: the reveal is the first call, cards
        // 1 and 2 the next two. The 3rd `setCaption` fails on the second pick, after the reveal
        // and the first card's emptying.
        int nth;
        Lines after; // everything the second click does
        // The count is 1 only where the reveal itself fails, because counting follows the reveal.
        // Later faults leave it at 2.
        std::int16_t clickcount;
        // Stays 0 until the caption has been read back, so it tells faults before that point from
        // those after it.
        std::int16_t secondnumber;
        Boolean matchresult;
        bool completionChecked;
    } cases[] = {
        {"while the card turns up", 4, "setCaption", 1,
         lines({{revealed(4, 4)[0]}, box("setCaption")}), 1, 0, kFalse, false},
        {"while its number is read", 4, "textToInteger", 1,
         lines({revealed(4, 4), box("textToInteger")}), 2, 0, kFalse, false},
        {"starting the pause", 4, "startPause", 1, lines({revealed(4, 4), box("startPause")}), 2, 4,
         kFalse, false},
        {"in the middle of the repaint", 4, "setBackColor", 4,
         lines({revealed(4, 4), kPause, repainted(1, 2), box("setBackColor")}), 2, 4, kFalse,
         false},
        {"looking up a card to repaint", 4, "card", 10,
         lines({revealed(4, 4), kPause, repainted(1, 6), box("card")}), 2, 4, kFalse, false},
        {"emptying the second caption", 4, "setCaption", 3,
         lines({revealed(4, 4), kPause, repainted(1, 20), emptied(2), box("setCaption")}), 2, 4,
         kFalse, false},
        {"in the completion check after a mismatch", 4, "visible", 1,
         lines({revealed(4, 4), kPause, repainted(1, 20), emptied(2), emptied(4), box("visible")}),
         2, 4, kFalse, true},
        {"hiding the second card of a pair", 12, "setVisible", 2,
         lines({revealed(12, 2), kPause, hidden(2), box("setVisible")}), 2, 2, kTrue, false},
        {"in the completion check after a pair", 12, "visible", 1,
         lines({revealed(12, 2), kPause, hidden(2), hidden(12), box("visible")}), 2, 2, kTrue,
         true},
        {"repainting after the same card twice", 2, "setBackColor", 12,
         lines({revealed(2, 2), kPause, repainted(1, 10), box("setBackColor")}), 2, 2, kFalse,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(kTwenty);
        f.click(2);
        const std::size_t mark = f.mark();
        // Taken as a baseline so that the later comparison concerns the second click alone. The
        // call that fails counts too, which is how a fault inside the completion check is
        // recognised.
        const int visibleReads = f.rt.calls("visible");
        f.rt.failAt(c.operation, c.nth);
        EXPECT_NO_THROW(f.click(c.second));
        EXPECT_EQ(f.rt.messages.size(), 1U);
        // Steps done before the fault are not undone: the log ends with the box, and the expected
        // lines show how far the click got.
        EXPECT_EQ(f.logSince(mark), c.after);
        EXPECT_EQ(f.game.clickcount, c.clickcount);
        EXPECT_EQ(f.game.secondnumber, c.secondnumber);
        EXPECT_EQ(f.game.matchresult, c.matchresult);
        EXPECT_EQ(f.rt.calls("visible") > visibleReads, c.completionChecked);
        EXPECT_EQ(f.rt.cards.size(), 20U);
    }
}

TEST(Picks, FaultInTheRepaintLeavesTheLaterCardsAndBothCaptionsAsTheyWere) {
    Fixture f(kThirtySix);
    f.click(30);
    f.rt.failAt("setBackColor", 16); // the reveal of card 31, then cards 1..14 face down
    f.click(31);
    ASSERT_EQ(f.rt.messages.size(), 1U);
    for (const auto& [index, state] : f.rt.cards) {
        SCOPED_TRACE("card " + std::to_string(index));
        const bool picked = index == 30 || index == 31;
        // The `||` binds before the `?:`. Cards 1..14 were repainted and the others not picked
        // were face down already, so just 30 and 31 keep the reveal colour.
        EXPECT_EQ(state.backColor, index <= 14 || !picked ? kFaceDown : kReveal);
        EXPECT_EQ(state.caption, picked ? std::to_string(index - 18) : "");
        EXPECT_EQ(state.visible, kTrue);
    }
    // The next click is a first pick again.
    f.click(1);
    // The failed second pick had already been counted, making 2, so this click is the odd third
    // one and starts no further pause.
    EXPECT_EQ(f.rt.pauses.size(), 1U);
    EXPECT_EQ(f.game.firstindex, 1);
}

// A second pick's click ends with its pause started; the judgement is its continuation, which
// runs once and only for a pick that waits for it.
TEST(Picks, TheSecondPickReturnsAtThePauseAndItsJudgementRunsOnce) {
    Fixture f(kTwenty);
    // With no second pick waiting, the call must do nothing and leave `judged()` without a value.
    f.game.judgement();
    EXPECT_FALSE(f.game.judged().has_value()) << "a judgement ran with no second pick";

    f.click(3);
    EXPECT_FALSE(f.game.judgementPending());
    const std::size_t mark = f.mark();
    // Calls the handler directly to look at the state between the click and its continuation,
    // which the fixture's click would already have run.
    f.game.cmdnumber_Click(13);
    EXPECT_TRUE(f.game.judgementPending());
    EXPECT_EQ(f.logSince(mark), lines({revealed(13, 3), kPause}));
    EXPECT_NE(f.rt.cards.at(13).visible, kFalse) << "judged before the pause was over";

    f.game.judgement();
    EXPECT_FALSE(f.game.judgementPending());
    EXPECT_EQ(f.game.judged(), (game::Judgement{game::Verdict::Pair, 3, 3}));
    EXPECT_EQ(f.rt.cards.at(13).visible, kFalse);
    const std::size_t judged = f.mark();
    f.game.judgement();
    // An unchanged mark means that the repeated call logged no step: the first one had used up the
    // pending judgement.
    EXPECT_EQ(f.mark(), judged) << "the judgement ran twice";
}

TEST(Picks, EachJudgementTellsWhatItFound) {
    const struct {
        const char* name;
        std::int16_t first, second;
        game::Verdict verdict;
        std::int16_t firstnumber, secondnumber;
    } cases[] = {
        {"a pair", 4, 14, game::Verdict::Pair, 4, 4},
        {"a mismatch", 4, 5, game::Verdict::NoPair, 4, 5},
        {"the same card twice", 6, 6, game::Verdict::SameCard, 6, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(kTwenty);
        f.click({c.first, c.second});
        EXPECT_EQ(f.game.judged(), (game::Judgement{c.verdict, c.firstnumber, c.secondnumber}));
    }
    // A judgement that a fault cuts short found nothing that is on the board.
    Fixture f(kTwenty);
    f.click(4);
    f.rt.failAt("setVisible");
    f.click(14);
    EXPECT_EQ(f.rt.messages.size(), 1U);
    // Cards 4 and 14 do carry the same number, but hiding the first one failed, so the pair is not
    // reported as a finished judgement.
    EXPECT_FALSE(f.game.judged().has_value());
}
