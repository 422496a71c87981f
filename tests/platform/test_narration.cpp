// What a screen reader is told, worked out from the service calls of real games on the
// recording double: turned numbers before the pause, judgements after it, the completion
// message, places on the board and the keyboard's next card.
#include "gamefixture.h"
#include "platform/narration.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::Control;
using platform::Narration;
using testing_support::Board;
using testing_support::FakeRuntime;
using testing_support::kThirtySix;
using testing_support::kTwenty;
using Said = std::vector<std::string>;

// The recording double, telling a narration of every change as a front end's runtime does,
// and taking what is to be said before each pause and when a handler returns.
class NarratedRuntime : public FakeRuntime {
public:
    Narration narration;
    std::vector<Said> beforePause; // what was taken as each pause began

    void createCard(std::int16_t index) override {
        FakeRuntime::createCard(index);
        narration.cardCreated(index);
    }
    void destroyCard(std::int16_t index) override {
        FakeRuntime::destroyCard(index);
        narration.cardDestroyed(index);
    }
    void setVisible(Control control, platform::Boolean visible) override {
        FakeRuntime::setVisible(control, visible);
        narration.visibleSet(control, visible);
    }
    void setCaption(Control control, const std::string& caption) override {
        FakeRuntime::setCaption(control, caption);
        narration.captionSet(control, caption);
    }
    void setLeft(Control control, platform::Twips left) override {
        FakeRuntime::setLeft(control, left);
        narration.leftSet(control, left);
    }
    void setTop(Control control, platform::Twips top) override {
        FakeRuntime::setTop(control, top);
        narration.topSet(control, top);
    }
    void sleep(std::int32_t milliseconds) override {
        beforePause.push_back(narration.take());
        FakeRuntime::sleep(milliseconds);
    }
};

struct Narrated {
    NarratedRuntime rt;
    game::Game game{rt};

    Narrated() { game.Form_Load(); }
    explicit Narrated(const Board& board) : Narrated() { deal(board); }

    void deal(const Board& board) {
        (game.*board.deal)();
        rt.narration.take();
    }
    // One card click as the window handles it; returns what is said after the pause (or after
    // the click, for a first pick).
    Said click(int index) {
        rt.beforePause.clear();
        game.cmdnumber_Click(static_cast<std::int16_t>(index));
        return rt.narration.take();
    }
    Said heardBeforePause() const {
        return rt.beforePause.empty() ? Said{} : rt.beforePause.back();
    }
};

// Cards i and i + N/2 carry the number i.
std::string numberOf(int index, int cards) {
    return std::to_string(index <= cards / 2 ? index : index - cards / 2);
}

TEST(NarrationPicks, TheFirstPickIsToldAtOnceAndTheSecondBeforeThePause) {
    Narrated f(kTwenty);
    EXPECT_EQ(f.click(3), Said{"3"});
    EXPECT_TRUE(f.rt.beforePause.empty());

    f.click(7);
    EXPECT_EQ(f.heardBeforePause(), Said{"7"});
}

TEST(NarrationPicks, JudgementsAreToldAfterThePause) {
    struct Case {
        const char* name;
        const Board& board;
        int first;
        int second;
        Said afterPause;
    };
    const Case cases[] = {
        {"pair on 20", kTwenty, 4, 14, {"Pair, 4 and 4"}},
        {"pair on 36", kThirtySix, 30, 12, {"Pair, 12 and 12"}},
        {"mismatch", kTwenty, 2, 13, {"No pair, 2 and 3"}},
        {"mismatch on 36", kThirtySix, 36, 1, {"No pair, 18 and 1"}},
        {"same card twice", kTwenty, 5, 5, {"No pair, the same card twice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Narrated f(c.board);
        EXPECT_EQ(f.click(c.first), Said{numberOf(c.first, c.board.cards)});
        EXPECT_EQ(f.click(c.second), c.afterPause);
        EXPECT_EQ(f.heardBeforePause(), Said{numberOf(c.second, c.board.cards)});
    }
}

TEST(NarrationPicks, PicksAfterAJudgementStartAfresh) {
    Narrated f(kTwenty);
    f.click(1);
    f.click(2); // no pair: both turn down
    EXPECT_EQ(f.click(2), Said{"2"});
    EXPECT_EQ(f.click(12), Said{"Pair, 2 and 2"});
    EXPECT_EQ(f.click(1), Said{"1"});
    EXPECT_EQ(f.click(11), Said{"Pair, 1 and 1"});
}

TEST(NarrationPicks, ADealInTheMiddleOfAPickForgetsIt) {
    Narrated f(kTwenty);
    f.click(6);
    f.deal(kThirtySix);
    // The old first pick is gone: the next two clicks are a fresh first and second pick.
    EXPECT_EQ(f.click(6), Said{"6"});
    EXPECT_EQ(f.click(24), Said{"Pair, 6 and 6"});
}

TEST(NarrationCompletion, TheLastPairIsFollowedByTheMessageAsShown) {
    for (const Board& board : {kTwenty, kThirtySix}) {
        SCOPED_TRACE(board.name);
        Narrated f(board);
        const int pairs = board.cards / 2;
        Said last;
        for (int i = 1; i <= pairs; ++i) {
            f.click(i);
            last = f.click(i + pairs);
        }
        const std::string message = f.rt.completeLabel.caption;
        ASSERT_NE(message.find("You have completed the game in "), std::string::npos);
        const std::string lastPair =
            "Pair, " + std::to_string(pairs) + " and " + std::to_string(pairs);
        EXPECT_EQ(last, (Said{lastPair, message}));
        // Told once: nothing more is pending, and a new deal hides it without a word.
        EXPECT_FALSE(f.rt.narration.pending());
        f.deal(board);
        EXPECT_EQ(f.click(1), Said{"1"});
    }
}

TEST(NarrationPlaces, EveryCardHasItsGridPlace) {
    struct Case {
        const Board& board;
        int rows;
        int columns;
    };
    for (const Case& c : {Case{kTwenty, 4, 5}, Case{kThirtySix, 6, 6}}) {
        SCOPED_TRACE(c.board.name);
        Narrated f(c.board);
        for (int position = 1; position <= c.board.cards; ++position) {
            const auto index = f.game.cardorder(static_cast<std::int16_t>(position));
            const auto place = f.rt.narration.place(index);
            ASSERT_TRUE(place.has_value()) << "card " << index;
            const int row = (position - 1) / c.columns + 1;
            const int column = (position - 1) % c.columns + 1;
            EXPECT_EQ(*place,
                      (Narration::Place{row, column, c.rows, c.columns, position, c.board.cards}))
                << "card " << index << " at position " << position;
            EXPECT_EQ(f.rt.narration.placeText(index),
                      "row " + std::to_string(row) + ", column " + std::to_string(column));
        }
        EXPECT_FALSE(f.rt.narration.place(0).has_value());
        EXPECT_EQ(f.rt.narration.placeText(37), "");
    }
}

TEST(NarrationPlaces, ACardThatLeftKeepsItsPlaceAndIsSkipped) {
    Narrated f(kTwenty);
    const auto at = [&](int position) {
        return f.game.cardorder(static_cast<std::int16_t>(position));
    };
    EXPECT_EQ(f.rt.narration.firstCard(), at(1));
    EXPECT_EQ(f.rt.narration.nextCard(at(1)), at(2));
    EXPECT_EQ(f.rt.narration.nextCard(at(20)), at(1)); // wraps round

    // Take the pair lying at positions 1 and 2 when it is one, else any pair with the
    // first card's number.
    const std::int16_t first = at(1);
    const std::int16_t partner = static_cast<std::int16_t>(first <= 10 ? first + 10 : first - 10);
    f.click(first);
    f.click(partner);
    EXPECT_EQ(f.rt.narration.placeText(first), "row 1, column 1");
    EXPECT_NE(f.rt.narration.firstCard(), first);
    EXPECT_NE(f.rt.narration.nextCard(first), partner);
    EXPECT_NE(f.rt.narration.nextCard(first), 0);
}

TEST(NarrationPlaces, NeighboursStepOverCardsThatLeft) {
    Narrated f(kTwenty);
    const auto at = [&](int position) {
        return f.game.cardorder(static_cast<std::int16_t>(position));
    };
    const Narration& n = f.rt.narration;
    // Position 7 is row 2, column 2 of the 4 by 5 board.
    EXPECT_EQ(n.neighbour(at(7), 0, 1), at(8));
    EXPECT_EQ(n.neighbour(at(7), 0, -1), at(6));
    EXPECT_EQ(n.neighbour(at(7), -1, 0), at(2));
    EXPECT_EQ(n.neighbour(at(7), 1, 0), at(12));
    EXPECT_EQ(n.neighbour(at(1), -1, 0), 0); // the top edge
    EXPECT_EQ(n.neighbour(at(5), 0, 1), 0);  // the right edge
    EXPECT_EQ(n.neighbour(at(7), 0, 0), 0);

    // Remove whatever pair holds the card at position 8; moving right from 7 then lands on 9
    // unless 9 is the partner too.
    const std::int16_t gone = at(8);
    const std::int16_t partner = static_cast<std::int16_t>(gone <= 10 ? gone + 10 : gone - 10);
    f.click(gone);
    f.click(partner);
    const std::int16_t expected = partner == at(9) ? at(10) : at(9);
    EXPECT_EQ(n.neighbour(at(7), 0, 1), expected);
}

TEST(NarrationPlaces, TheClearedBoardHasNoCards) {
    Narrated f(kTwenty);
    for (int i = 1; i <= 10; ++i) {
        f.click(i);
        f.click(i + 10);
    }
    EXPECT_EQ(f.rt.narration.firstCard(), 0);
    EXPECT_EQ(f.rt.narration.nextCard(1), 0);
    EXPECT_FALSE(f.rt.narration.place(1).has_value());
}

} // namespace
