// Every fault path that the game can reach, on the test double: each runtime operation failing
// at each of its calls inside each handler, the overflow at the 32768th click of a game, and
// clicks on cards that do not exist. The card click and the fresh part of a deal trap their
// faults: one box with the description, the handler ends there, nothing done before is undone,
// and the game goes on. The load, the clock tick, Exit and the destroys of a re-deal do not
// trap: the fault leaves the handler as platform::Fault, and the window ends the program.
#include "fakeruntime.h"
#include "game/game.h"
#include "gamefixture.h"
#include "platform/fault.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using game::Game;
using platform::kFalse;
using platform::kTrue;
using testing_support::FakeRuntime;

constexpr platform::Colour kReveal = 0x00E28A50;

// Every operation of the double that can fail.
const char* const kOperations[] = {
    "card",       "createCard", "destroyCard",     "setVisible",    "visible",
    "setCaption", "caption",    "setBackColor",    "setLeft",       "setTop",
    "setWidth",   "setHeight",  "setTimerEnabled", "unloadWindow",  "messageBox",
    "startPause", "nextRandom", "reseed",          "now",           "formatTime",
    "textToTime", "timeToText", "integerToText",   "textToInteger", "steadyMilliseconds",
};

struct Program {
    FakeRuntime rt;
    Game game{rt, rt};

    void deal(int cards) { cards == 20 ? game.twin20_Click() : game.twin36_Click(); }
    void click(int index) {
        testing_support::clickAndJudge(game, rt, static_cast<std::int16_t>(index));
    }
    // Picks pair `first`..`last` of a board of `cards`: card k and card k + cards / 2 carry k.
    void pairs(int cards, int first, int last) {
        for (int k = first; k <= last; ++k) {
            click(k);
            click(k + cards / 2);
        }
    }
    std::optional<std::string> run(void (*handler)(Program&)) {
        try {
            handler(*this);
        } catch (const platform::Fault& fault) {
            return fault.description();
        }
        return std::nullopt;
    }
};

std::string box(const std::string& text) {
    return "box \"" + text + "\"";
}

std::vector<std::string> logSince(const Program& p, std::size_t mark) {
    return {p.rt.log.begin() + static_cast<std::ptrdiff_t>(mark), p.rt.log.end()};
}

bool isPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// After a trapped fault the game goes on: a board of 20 dealt twice (the second deal clears
// whatever of 1..20 the first met or left), then played to its end, gives the usual completion.
void expectTheGameGoesOn(Program& p) {
    p.rt.setTimeOfDay(10, 0, 0);
    p.deal(20);
    p.rt.messages.clear();
    p.deal(20);
    p.rt.advance(42'000);
    p.game.Timer1_Timer();
    p.pairs(20, 1, 10);
    EXPECT_TRUE(p.rt.messages.empty()) << p.rt.messages.front();
    EXPECT_EQ(p.rt.completeLabel.visible, kTrue);
    EXPECT_EQ(p.rt.completeLabel.caption,
              "You have completed the game in 42 Seconds and 20 Attempts.");
    // Only cards above 20 that a fault kept from being destroyed may be left, all hidden.
    for (const auto& [index, card] : p.rt.cards) {
        EXPECT_GT(index, 20);
        EXPECT_EQ(card.visible, kFalse) << "card " << index;
    }
}

enum class Trap { Always, Never, AfterOwnDestroys };

struct Scenario {
    const char* name;
    void (*setup)(Program&);
    void (*handler)(Program&);
    Trap trap;
    int ownDestroys = 0; // AfterOwnDestroys: the destroys of the re-deal, outside the trap
};

void loaded(Program& p) {
    p.game.Form_Load();
}

const Scenario kScenarios[] = {
    {"the load", [](Program&) {}, loaded, Trap::Never},
    {"a first deal of 20", loaded, [](Program& p) { p.deal(20); }, Trap::Always},
    {"a first deal of 36", loaded, [](Program& p) { p.deal(36); }, Trap::Always},
    {"a deal of 36 with 20 in play", [](Program& p) { loaded(p), p.deal(20); },
     [](Program& p) { p.deal(36); }, Trap::Always},
    {"a deal of 20 with 36 in play", [](Program& p) { loaded(p), p.deal(36); },
     [](Program& p) { p.deal(20); }, Trap::Always},
    {"a deal of 20 with 20 in play", [](Program& p) { loaded(p), p.deal(20); },
     [](Program& p) { p.deal(20); }, Trap::AfterOwnDestroys, 20},
    {"a deal of 36 with 36 in play", [](Program& p) { loaded(p), p.deal(36); },
     [](Program& p) { p.deal(36); }, Trap::AfterOwnDestroys, 36},
    {"a deal of 20 after one cut short at its eighth card",
     [](Program& p) {
         loaded(p);
         p.rt.failAt("createCard", 8);
         p.deal(20);
         p.rt.messages.clear();
     },
     [](Program& p) { p.deal(20); }, Trap::AfterOwnDestroys, 7},
    {"a first pick", [](Program& p) { loaded(p), p.deal(20); }, [](Program& p) { p.click(1); },
     Trap::Always},
    {"a second pick that misses", [](Program& p) { loaded(p), p.deal(20), p.click(1); },
     [](Program& p) { p.click(2); }, Trap::Always},
    {"the same card twice", [](Program& p) { loaded(p), p.deal(20), p.click(1); },
     [](Program& p) { p.click(1); }, Trap::Always},
    {"a second pick that makes a pair", [](Program& p) { loaded(p), p.deal(20), p.click(1); },
     [](Program& p) { p.click(11); }, Trap::Always},
    {"the pick that ends a game of 20",
     [](Program& p) { loaded(p), p.deal(20), p.pairs(20, 1, 9), p.click(10); },
     [](Program& p) { p.click(20); }, Trap::Always},
    {"the pick that ends a game of 36",
     [](Program& p) { loaded(p), p.deal(36), p.pairs(36, 1, 17), p.click(18); },
     [](Program& p) { p.click(36); }, Trap::Always},
    {"a clock tick", [](Program& p) { loaded(p), p.deal(20), p.rt.advance(5'000); },
     [](Program& p) { p.game.Timer1_Timer(); }, Trap::Never},
    {"Exit", [](Program& p) { loaded(p), p.deal(20); }, [](Program& p) { p.game.exit1_Click(); },
     Trap::Never},
};

} // namespace

TEST(FaultPaths, EveryFailingOperationAtEveryCallIsTrappedOrLeavesAsTheHandlerDecides) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        // The run without a fault: which operations the handler calls, and how often.
        Program dry;
        s.setup(dry);
        dry.rt.messages.clear();
        std::map<std::string, int> callsBefore;
        for (const char* op : kOperations) {
            callsBefore[op] = dry.rt.calls(op);
        }
        const std::size_t dryMark = dry.rt.log.size();
        ASSERT_FALSE(dry.run(s.handler));
        ASSERT_TRUE(dry.rt.messages.empty());
        const std::vector<std::string> dryLog = logSince(dry, dryMark);

        int injected = 0;
        for (const char* op : kOperations) {
            const int calls = dry.rt.calls(op) - callsBefore[op];
            for (int nth = 1; nth <= calls; ++nth) {
                SCOPED_TRACE(std::string(op) + " fails at call " + std::to_string(nth));
                ++injected;
                const std::string description = "Injected failure of " + std::string(op);
                const bool trapped = s.trap == Trap::Always ||
                                     (s.trap == Trap::AfterOwnDestroys &&
                                      !(std::string(op) == "destroyCard" && nth <= s.ownDestroys));

                Program p;
                s.setup(p);
                p.rt.messages.clear();
                const std::size_t mark = p.rt.log.size();
                p.rt.failAt(op, nth);
                const std::optional<std::string> escaped = p.run(s.handler);
                std::vector<std::string> log = logSince(p, mark);

                if (trapped) {
                    ASSERT_FALSE(escaped) << *escaped;
                    ASSERT_EQ(p.rt.messages, std::vector<std::string>{description});
                    // The box comes last: the handler ends at the fault.
                    ASSERT_FALSE(log.empty());
                    EXPECT_EQ(log.back(), box(description));
                    log.pop_back();
                } else {
                    ASSERT_EQ(escaped, description);
                    EXPECT_TRUE(p.rt.messages.empty());
                }
                // What was done before the fault stays done, and nothing else happens.
                EXPECT_TRUE(isPrefix(log, dryLog)) << "the handler did more than it had reached";
                if (trapped && !HasFailure()) {
                    expectTheGameGoesOn(p);
                }
                if (HasFailure()) {
                    return;
                }
            }
        }
        EXPECT_GT(injected, 0);
    }
}

TEST(FaultPaths, ClicksOnCardsThatDoNotExistShowOneBoxAndChangeNothing) {
    const struct {
        const char* name;
        void (*setup)(Program&);
        int index;
    } cases[] = {
        {"no board yet", [](Program&) {}, 5},
        {"the hidden template", [](Program& p) { p.deal(20); }, 0},
        {"above a board of 20", [](Program& p) { p.deal(20); }, 27},
        {"past the card array", [](Program& p) { p.deal(36); }, 37},
        {"below the card array", [](Program& p) { p.deal(36); }, -1},
        {"a card of the board dealt before", [](Program& p) { p.deal(36), p.deal(20); }, 30},
        {"after the game ended", [](Program& p) { p.deal(20), p.pairs(20, 1, 10); }, 3},
        {"with a pick pending", [](Program& p) { p.deal(20), p.click(4); }, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p.game.Form_Load();
        c.setup(p);
        p.rt.messages.clear();
        const std::int16_t clickcount = p.game.clickcount;
        const auto cards = p.rt.cards.size();
        const std::size_t mark = p.rt.log.size();
        const std::string description = "Card " + std::to_string(c.index) + " does not exist";

        p.click(c.index);

        EXPECT_EQ(p.rt.messages, std::vector<std::string>{description});
        EXPECT_EQ(logSince(p, mark), std::vector<std::string>{box(description)});
        EXPECT_EQ(p.game.clickcount, clickcount);
        EXPECT_EQ(p.rt.cards.size(), cards);
        p.rt.messages.clear();
        expectTheGameGoesOn(p);
    }
}

TEST(FaultPaths, RepaintThatMeetsAMissingCardEndsTheClickWithOneBox) {
    // A deal cut short at its eighth card leaves seven cards; a miss among them repaints the
    // whole board of 20 and stops at the first card that is not there.
    for (const int cards : {20, 36}) {
        SCOPED_TRACE(std::to_string(cards) + " cards");
        Program p;
        p.game.Form_Load();
        p.rt.failAt("createCard", 8);
        p.deal(cards);
        ASSERT_EQ(p.rt.cards.size(), 7U);
        p.rt.messages.clear();
        int missing = 1;
        while (p.rt.cards.contains(static_cast<std::int16_t>(missing))) {
            ++missing;
        }
        // Two of the seven cards that carry different numbers.
        std::vector<int> present;
        for (const auto& entry : p.rt.cards) {
            present.push_back(entry.first);
        }
        const int first = present[0];
        int second = present[1];
        for (const int index : present) {
            if (p.game.cardnumber(index) != p.game.cardnumber(first)) {
                second = index;
                break;
            }
        }
        ASSERT_NE(p.game.cardnumber(first), p.game.cardnumber(second));
        p.click(first);
        p.click(second);
        EXPECT_EQ(p.rt.messages,
                  std::vector<std::string>{"Card " + std::to_string(missing) + " does not exist"});
        // The click ended in the repaint: both picks still show their numbers.
        EXPECT_EQ(p.rt.cards.at(static_cast<std::int16_t>(first)).caption,
                  std::to_string(p.game.cardnumber(first)));
        EXPECT_EQ(p.rt.cards.at(static_cast<std::int16_t>(second)).caption,
                  std::to_string(p.game.cardnumber(second)));
        EXPECT_EQ(p.game.clickcount, 2);
        p.rt.messages.clear();
        expectTheGameGoesOn(p);
    }
}

TEST(FaultPaths, TheClickAfterTheHighestCountIsAnOverflowThatTheClickTraps) {
    for (const int cards : {20, 36}) {
        SCOPED_TRACE(std::to_string(cards) + " cards");
        Program p;
        p.game.Form_Load();
        p.deal(cards);
        // 32767 clicks on card 1: pairs of clicks on the same card, then one more first pick.
        for (int click = 1; click <= 32'767; ++click) {
            p.click(1);
            if (click % 1000 == 0) {
                p.rt.log.clear();
                p.rt.pauses.clear();
                p.rt.captionsDuringPause.clear();
            }
        }
        ASSERT_TRUE(p.rt.messages.empty());
        ASSERT_EQ(p.game.clickcount, 32'767);
        const std::size_t mark = p.rt.log.size();
        const std::size_t pauses = p.rt.pauses.size();

        p.click(2); // the 32768th click of the game
        const std::string overflow = "Overflow: 32767 + 1 leaves the 16-bit range";
        EXPECT_EQ(p.rt.messages, std::vector<std::string>{overflow});
        EXPECT_EQ(p.game.clickcount, 32'767);
        EXPECT_EQ(p.rt.pauses.size(), pauses) << "a click that faults is not judged";
        // The card was turned before the count failed; the pending pick is still face up.
        EXPECT_EQ(logSince(p, mark),
                  (std::vector<std::string>{"cmdnumber(2).BackColor = " + std::to_string(kReveal),
                                            "cmdnumber(2).Caption = \"2\"", box(overflow)}));
        EXPECT_EQ(p.rt.cards.at(1).caption, "1");
        EXPECT_EQ(p.rt.cards.at(1).backColor, kReveal);

        // Every later click of this game faults the same way; a new deal starts counting again.
        p.click(3);
        EXPECT_EQ(p.rt.messages.size(), 2U);
        p.rt.messages.clear();
        expectTheGameGoesOn(p);
    }
}

TEST(FaultPaths, ABoxThatCannotBeShownLeavesTheTrap) {
    // A fault while the trap shows its box is a second fault inside the handler: it leaves
    // the handler, and the window ends the program.
    const struct {
        const char* name;
        void (*handler)(Program&);
    } cases[] = {
        {"a click on a missing card", [](Program& p) { p.click(5); }},
        {"a deal that fails",
         [](Program& p) {
             p.rt.failAt("createCard", 1);
             p.deal(20);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p.game.Form_Load();
        p.rt.failAt("messageBox", 1);
        EXPECT_EQ(p.run(c.handler), "Injected failure of messageBox");
        EXPECT_TRUE(p.rt.messages.empty());
    }
}
