// What a screen reader is told and where the keyboard focus goes, worked out by the narrated
// layer around the recording double in real games: turned numbers before the pause, judgements
// after it, the completion message, places on the board, the keyboard's next card and the focus
// after each handler.
#include "gamefixture.h"
#include "window/events.h"
#include "window/narratedruntime.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Control;
using platform::ControlKind;
using testing_support::Board;
using testing_support::FakeRuntime;
using testing_support::kThirtySix;
using testing_support::kTwenty;
using window::Event;
using window::Narration;
using Said = std::vector<std::string>;

// The recording double with a voice that records what it is told.
class RecordingRuntime : public FakeRuntime, public platform::Voice {
public:
    std::vector<platform::Telling> told;
    std::vector<std::size_t> toldAtPause; // how much had been told as each pause began
    const platform::BoardMap* board = nullptr;
    // What focusStart answers, when set; otherwise the clicked card, as by default.
    std::optional<std::optional<platform::FocusStart>> start;

    void useBoard(const platform::BoardMap& map) override { board = &map; }
    void tell(const platform::Telling& telling) override { told.push_back(telling); }
    std::optional<platform::FocusStart> focusStart(std::int16_t clickedCard) override {
        return start ? *start : Voice::focusStart(clickedCard);
    }
    void startPause(std::int32_t milliseconds) override {
        toldAtPause.push_back(told.size());
        FakeRuntime::startPause(milliseconds);
    }
};

// A game on the narrated layer around the recording double, wired as a window wires it.
struct NarratedGame {
    RecordingRuntime rt;
    window::NarratedRuntime layer{rt, rt};
    game::Game game{layer, rt};
    window::EventWiring events{game, layer, [this](const window::Handled& done) {
                                   layer.handlerReturned(done.card, done.judgement);
                               }};
    // What the last event told: as each of its pauses began, and as it returned.
    std::vector<Said> beforePause;
    platform::Telling returned;

    NarratedGame() { raise(Event::Load); }
    explicit NarratedGame(const Board& board) : NarratedGame() { deal(board); }

    const Narration& narration() const { return layer.narration(); }

    void raise(Event event, std::int16_t index = 0) {
        const std::size_t before = rt.told.size();
        const std::size_t pauses = rt.toldAtPause.size();
        EXPECT_TRUE(events.raise(event, index));
        // A second pick goes on once its pause is over.
        if (events.pausing() && rt.endPause()) {
            EXPECT_TRUE(events.raise(Event::PauseEnd));
        }
        ASSERT_GT(rt.told.size(), before) << "nothing was told when the handler returned";
        beforePause.clear();
        for (std::size_t i = pauses; i < rt.toldAtPause.size(); ++i) {
            const std::size_t told = rt.toldAtPause[i];
            beforePause.push_back(told > before ? rt.told[told - 1].phrases : Said{});
        }
        returned = rt.told.back();
    }
    void deal(const Board& board) { raise(board.cards == 20 ? Event::Twin20 : Event::Twin36); }
    // One card click as the window handles it; returns what is said when the handler returns
    // (after the pause, for a second pick).
    Said click(int index) {
        raise(Event::CardClick, static_cast<std::int16_t>(index));
        return returned.phrases;
    }
    Said heardBeforePause() const { return beforePause.empty() ? Said{} : beforePause.back(); }
    // The card at a position of the deal, in reading order.
    std::int16_t at(int position) const {
        return game.cardorder(static_cast<std::int16_t>(position));
    }
};

// Cards i and i + N/2 carry the number i.
std::string numberOf(int index, int cards) {
    return std::to_string(index <= cards / 2 ? index : index - cards / 2);
}

TEST(NarrationPicks, TheFirstPickIsToldAtOnceAndTheSecondBeforeThePause) {
    NarratedGame f(kTwenty);
    EXPECT_EQ(f.click(3), Said{"3"});
    EXPECT_TRUE(f.beforePause.empty());
    EXPECT_TRUE(f.rt.pauses.empty());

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
        NarratedGame f(c.board);
        EXPECT_EQ(f.click(c.first), Said{numberOf(c.first, c.board.cards)});
        EXPECT_EQ(f.click(c.second), c.afterPause);
        EXPECT_EQ(f.heardBeforePause(), Said{numberOf(c.second, c.board.cards)});
    }
}

// The judgement is heard as the game found it, not guessed from the order in which the cards
// change: turning both cards down or hiding them says nothing by itself.
TEST(NarrationPicks, TheJudgementIsTheGamesOwn) {
    Narration n;
    for (const std::int16_t index : {std::int16_t{2}, std::int16_t{12}}) {
        n.cardCreated(index);
        n.captionSet(Control{ControlKind::Card, index}, "2");
    }
    EXPECT_EQ(n.take(), (Said{"2", "2"}));
    n.visibleSet(Control{ControlKind::Card, 2}, platform::kFalse);
    n.captionSet(Control{ControlKind::Card, 12}, "");
    EXPECT_FALSE(n.pending()) << "a judgement was guessed from the board";
    const struct {
        game::Verdict verdict;
        const char* said;
    } cases[] = {
        {game::Verdict::Pair, "Pair, 2 and 2"},
        {game::Verdict::NoPair, "No pair, 2 and 2"},
        {game::Verdict::SameCard, "No pair, the same card twice"},
    };
    for (const auto& c : cases) {
        n.judged(game::Judgement{c.verdict, 2, 2});
        EXPECT_EQ(n.take(), Said{c.said});
    }
}

TEST(NarrationPicks, PicksAfterAJudgementStartAfresh) {
    NarratedGame f(kTwenty);
    f.click(1);
    f.click(2); // no pair: both turn down
    EXPECT_EQ(f.click(2), Said{"2"});
    EXPECT_EQ(f.click(12), Said{"Pair, 2 and 2"});
    EXPECT_EQ(f.click(1), Said{"1"});
    EXPECT_EQ(f.click(11), Said{"Pair, 1 and 1"});
}

TEST(NarrationPicks, ADealInTheMiddleOfAPickForgetsIt) {
    NarratedGame f(kTwenty);
    f.click(6);
    f.deal(kThirtySix);
    // The old first pick is gone: the next two clicks are a fresh first and second pick.
    EXPECT_EQ(f.click(6), Said{"6"});
    EXPECT_EQ(f.click(24), Said{"Pair, 6 and 6"});
}

TEST(NarrationCompletion, TheLastPairIsFollowedByTheMessageAsShown) {
    for (const Board& board : {kTwenty, kThirtySix}) {
        SCOPED_TRACE(board.name);
        NarratedGame f(board);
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
        EXPECT_FALSE(f.narration().pending());
        f.deal(board);
        EXPECT_EQ(f.click(1), Said{"1"});
    }
}

TEST(NarrationPlaces, EveryCardHasItsGridPlaceAndItsNeighbours) {
    struct Case {
        const Board& board;
        int rows;
        int columns;
    };
    for (const Case& c : {Case{kTwenty, 4, 5}, Case{kThirtySix, 6, 6}}) {
        SCOPED_TRACE(c.board.name);
        NarratedGame f(c.board);
        for (int position = 1; position <= c.board.cards; ++position) {
            const auto index = f.game.cardorder(static_cast<std::int16_t>(position));
            const auto place = f.narration().place(index);
            ASSERT_TRUE(place.has_value()) << "card " << index;
            const int row = (position - 1) / c.columns + 1;
            const int column = (position - 1) % c.columns + 1;
            EXPECT_EQ(*place,
                      (Narration::Place{row, column, c.rows, c.columns, position, c.board.cards}))
                << "card " << index << " at position " << position;
            EXPECT_EQ(f.narration().placeText(index),
                      "row " + std::to_string(row) + ", column " + std::to_string(column));
            // The arrow keys' neighbours on the full board: one row or column on, none past
            // an edge (a 4 by 5 board tells rows from columns, as a square one cannot).
            const auto cardAt = [&](int r, int col) -> std::int16_t {
                if (r < 1 || r > c.rows || col < 1 || col > c.columns) {
                    return 0;
                }
                return f.game.cardorder(static_cast<std::int16_t>((r - 1) * c.columns + col));
            };
            EXPECT_EQ(f.narration().neighbour(index, 0, 1), cardAt(row, column + 1))
                << "Right from row " << row << ", column " << column;
            EXPECT_EQ(f.narration().neighbour(index, 0, -1), cardAt(row, column - 1))
                << "Left from row " << row << ", column " << column;
            EXPECT_EQ(f.narration().neighbour(index, 1, 0), cardAt(row + 1, column))
                << "Down from row " << row << ", column " << column;
            EXPECT_EQ(f.narration().neighbour(index, -1, 0), cardAt(row - 1, column))
                << "Up from row " << row << ", column " << column;
        }
        EXPECT_FALSE(f.narration().place(0).has_value());
        EXPECT_EQ(f.narration().placeText(37), "");
    }
}

TEST(NarrationPlaces, ACardThatLeftKeepsItsPlaceAndIsSkipped) {
    NarratedGame f(kTwenty);
    const auto at = [&](int position) {
        return f.game.cardorder(static_cast<std::int16_t>(position));
    };
    EXPECT_EQ(f.narration().firstCard(), at(1));
    EXPECT_EQ(f.narration().nextCard(at(1)), at(2));
    EXPECT_EQ(f.narration().nextCard(at(20)), at(1)); // wraps round

    // Take the pair lying at positions 1 and 2 when it is one, else any pair with the
    // first card's number.
    const std::int16_t first = at(1);
    const std::int16_t partner = static_cast<std::int16_t>(first <= 10 ? first + 10 : first - 10);
    f.click(first);
    f.click(partner);
    EXPECT_EQ(f.narration().placeText(first), "row 1, column 1");
    EXPECT_NE(f.narration().firstCard(), first);
    EXPECT_NE(f.narration().nextCard(first), partner);
    EXPECT_NE(f.narration().nextCard(first), 0);
}

TEST(NarrationPlaces, NeighboursStepOverCardsThatLeft) {
    NarratedGame f(kTwenty);
    const auto at = [&](int position) {
        return f.game.cardorder(static_cast<std::int16_t>(position));
    };
    const Narration& n = f.narration();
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
    NarratedGame f(kTwenty);
    for (int i = 1; i <= 10; ++i) {
        f.click(i);
        f.click(i + 10);
    }
    EXPECT_EQ(f.narration().firstCard(), 0);
    EXPECT_EQ(f.narration().nextCard(1), 0);
    EXPECT_FALSE(f.narration().place(1).has_value());
}

// --- the layer around the runtime ---------------------------------------------------------

TEST(NarratedLayer, EveryCallReachesTheRuntimeAsWithoutIt) {
    // The same game on the bare double and through the layer: the same calls, in the same
    // order, with the same answers (the double's random numbers are the same sequence).
    testing_support::GameFixture bare;
    NarratedGame f;
    const auto play = [](game::Game& game, auto&& click) {
        game.twin20_Click();
        for (int i = 1; i <= 10; ++i) {
            click(i);
            click(i + 10);
        }
        game.twin36_Click();
        click(3);
        click(3);
        game.Timer1_Timer();
        game.exit1_Click();
    };
    play(bare.game, [&](int index) { bare.click(index); });
    play(f.game, [&](int index) {
        f.game.cmdnumber_Click(static_cast<std::int16_t>(index));
        if (f.game.judgementPending() && f.rt.endPause()) {
            f.game.judgement();
        }
    });
    EXPECT_EQ(f.rt.log, bare.rt.log);
    for (const char* operation :
         {"nextRandom", "reseed", "now", "steadyMilliseconds", "formatTime", "textToTime",
          "timeToText", "integerToText", "textToInteger", "caption", "visible", "cardExists",
          "card", "startPause", "tickHandled"}) {
        EXPECT_EQ(f.rt.calls(operation), bare.rt.calls(operation)) << operation;
    }
    EXPECT_EQ(f.rt.pauses, bare.rt.pauses);
    EXPECT_EQ(f.rt.captionsDuringPause, bare.rt.captionsDuringPause);
}

TEST(NarratedLayer, AFaultOfTheRuntimeReachesTheGame) {
    NarratedGame f(kTwenty);
    f.rt.failAt("setCaption");
    f.game.cmdnumber_Click(f.at(1)); // trapped: the game shows the fault
    ASSERT_EQ(f.rt.messages.size(), 1U);
    EXPECT_FALSE(f.narration().pending()) << "a caption that failed is told";
}

TEST(NarratedLayer, TheVoiceGoesByTheLayersBoard) {
    NarratedGame f(kTwenty);
    ASSERT_EQ(f.rt.board, &f.narration());
    EXPECT_EQ(f.rt.board->placeText(f.at(7)), "row 2, column 2");
    EXPECT_EQ(f.rt.board->neighbour(f.at(7), 1, 0), f.at(12));
}

TEST(NarratedLayer, TheSecondNumberIsToldAsThePauseStarts) {
    NarratedGame f(kTwenty);
    f.click(f.at(1));
    const std::size_t before = f.rt.told.size();
    f.click(f.at(2));
    ASSERT_EQ(f.rt.toldAtPause, std::vector<std::size_t>{before + 1})
        << "the pause began before its number was told";
    const platform::Telling& pause = f.rt.told[before];
    EXPECT_EQ(pause.phrases, Said{std::to_string(f.game.cardnumber(f.at(2)))});
    EXPECT_FALSE(pause.focus.has_value());
    EXPECT_TRUE(pause.places.empty());
    EXPECT_FALSE(pause.afterClick);
}

TEST(NarratedLayer, ADealGivesEveryCardItsPlaceInReadingOrder) {
    for (const Board& board : {kTwenty, kThirtySix}) {
        SCOPED_TRACE(board.name);
        NarratedGame f(board);
        const std::vector<platform::Telling::Place>& places = f.returned.places;
        ASSERT_EQ(places.size(), static_cast<std::size_t>(board.cards));
        for (int position = 1; position <= board.cards; ++position) {
            const platform::Telling::Place& place = places[static_cast<std::size_t>(position - 1)];
            EXPECT_EQ(place.index, f.at(position));
            EXPECT_EQ(place.order, position);
            EXPECT_EQ(place.text, f.narration().placeText(f.at(position)));
        }
        // Only a deal gives places.
        f.click(f.at(1));
        EXPECT_TRUE(f.returned.places.empty());
    }
}

// --- where the focus goes ----------------------------------------------------------------------

std::optional<Control> cardAt(const NarratedGame& f, int position) {
    return Control{ControlKind::Card, f.at(position)};
}

TEST(NarratedFocus, AfterEachHandlerOfAGame) {
    NarratedGame f(kTwenty);
    EXPECT_EQ(f.returned.focus, cardAt(f, 1)) << "after a deal, the first card";
    EXPECT_FALSE(f.returned.afterClick);

    // A mismatch, and the same card twice: the focus stays.
    const std::int16_t first = f.at(1);
    const auto partnerOf = [](std::int16_t index) {
        return static_cast<std::int16_t>(index <= 10 ? index + 10 : index - 10);
    };
    const std::int16_t other = partnerOf(first) == f.at(2) ? f.at(3) : f.at(2);
    for (const std::int16_t second : {other, first}) {
        f.click(first);
        EXPECT_FALSE(f.returned.focus.has_value()) << "after a first pick";
        EXPECT_TRUE(f.returned.afterClick);
        f.click(second);
        EXPECT_FALSE(f.returned.focus.has_value()) << "after a mismatch with " << second;
    }

    // Pairs: the focus goes from the clicked card to the next one that shows.
    for (int pairs = 1; pairs < 10; ++pairs) {
        const std::int16_t pick = f.narration().firstCard();
        const std::int16_t twin = partnerOf(pick);
        f.click(pick);
        f.click(twin);
        ASSERT_TRUE(f.returned.focus.has_value()) << "after pair " << pairs;
        EXPECT_EQ(*f.returned.focus, (Control{ControlKind::Card, f.narration().nextCard(twin)}));
        EXPECT_NE(f.returned.focus->index, pick);
    }
    // The last pair: the completion message.
    const std::int16_t pick = f.narration().firstCard();
    f.click(pick);
    f.click(partnerOf(pick));
    EXPECT_EQ(f.returned.focus, std::optional<Control>(platform::lblcompletemsg));

    // A new deal.
    f.deal(kThirtySix);
    EXPECT_EQ(f.returned.focus, cardAt(f, 1));
}

TEST(NarratedFocus, FromWhereTheToolkitSaysItStarts) {
    // Position 7 is row 2, column 2; its twin leaves with it.
    struct Case {
        const char* name;
        bool pairGone;                             // the pair of position 7 has left
        std::optional<platform::FocusStart> start; // as the toolkit answers
        bool dealt;
        std::optional<int> expected; // a position; nothing: the focus stays
    };
    const Case cases[] = {
        {"left alone", true, std::nullopt, false, std::nullopt},
        {"left alone after a deal", false, std::nullopt, true, std::nullopt},
        {"from a card that shows", false, platform::FocusStart{0, false}, false, std::nullopt},
        {"from the window", false, platform::FocusStart{0, true}, false, 1},
        {"from the window after a deal", false, platform::FocusStart{0, true}, true, 1},
        {"from a card after a deal", false, platform::FocusStart{7, false}, true, 1},
        {"from a card that left", true, platform::FocusStart{7, false}, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NarratedGame f(kTwenty);
        const std::int16_t seven = f.at(7);
        const std::int16_t twin = static_cast<std::int16_t>(seven <= 10 ? seven + 10 : seven - 10);
        if (c.pairGone) {
            f.click(seven);
            f.click(twin);
        }
        std::optional<platform::FocusStart> start = c.start;
        if (start && start->card == 7) {
            start->card = seven;
        } else if (start && !start->onWindow) {
            start->card = f.at(3); // a card that shows
        }
        std::optional<Control> expected;
        if (c.expected) {
            // The next position that shows.
            int position = *c.expected;
            while (f.at(position) == twin || (c.pairGone && f.at(position) == seven)) {
                ++position;
            }
            expected = cardAt(f, position);
        }
        EXPECT_EQ(f.narration().focusAfter(start, c.dealt), expected);
    }
}

TEST(NarratedFocus, TheToolkitsStartIsAskedWithTheClickedCard) {
    NarratedGame f(kTwenty);
    f.rt.start = std::optional<platform::FocusStart>{}; // the toolkit leaves the focus alone
    f.deal(kThirtySix);
    EXPECT_FALSE(f.returned.focus.has_value());
    f.rt.start = platform::FocusStart{0, true};
    f.raise(Event::Timer);
    EXPECT_EQ(f.returned.focus, cardAt(f, 1));
}

TEST(NarrationPlaces, TabGoesRoundTheCardsThatShowBothWays) {
    NarratedGame f(kTwenty);
    const Narration& n = f.narration();
    EXPECT_EQ(n.nextCard(f.at(20), true), f.at(19));
    EXPECT_EQ(n.nextCard(f.at(1), true), f.at(20)); // wraps round
    EXPECT_EQ(n.nextCard(0), f.at(1));
    EXPECT_EQ(n.nextCard(0, true), f.at(20)); // from no card: the first, or the last
    // The pair at position 20 leaves: backwards from the first card, the last that shows.
    const std::int16_t last = f.at(20);
    const std::int16_t twin = static_cast<std::int16_t>(last <= 10 ? last + 10 : last - 10);
    f.click(last);
    f.click(twin);
    const std::int16_t expected = f.at(19) == twin ? f.at(18) : f.at(19);
    EXPECT_EQ(n.nextCard(f.at(1), true), expected);
    EXPECT_EQ(n.nextCard(0, true), expected);
}

} // namespace
