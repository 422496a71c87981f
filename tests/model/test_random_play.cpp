// Random play against a model of the rules. Long seeded runs of events (deals of both sizes at
// any moment, clicks on any card that is on the board, clock ticks, the time of day moving on
// and across midnight, a game that has gone on for a very long time, Exit, and single failing
// runtime operations) are played on the game and its test double. After every event the
// outcome is compared with a small model of the rules kept in this file, and invariants of the
// state are checked. A failure names its seed and the shortest event list found that still
// shows it, replayed on fresh objects.
//
// The length of a run comes from the environment:
//   LUMEN_MODEL_EVENTS=N   events per seed (default 5000)
//   LUMEN_MODEL_SEEDS=K    seeds 1..K (default 4)
//   LUMEN_MODEL_SEED=S     seed S only, to replay a reported failure
#include "fakeruntime.h"
#include "game/game.h"
#include "gamefixture.h"
#include "platform/fault.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using game::Game;
using platform::Colour;
using platform::kFalse;
using platform::kTrue;
using testing_support::FakeRuntime;

// The low byte is red and the third byte is blue: 0xD8 is 216, 0xE4 is 228 and 0xF8 is 248. A
// colour typed in the usual red-first order would come out with red and blue swapped.
constexpr Colour kFaceDown = 0x00F8E4D8; // RGB 216, 228, 248
constexpr Colour kReveal = 0x00E28A50;   // RGB 80, 138, 226
// The top of a signed 16-bit integer. The model counts in int, so it has to test for this limit
// itself; at 32767 a click raises the overflow fault instead of counting on.
constexpr int kMaxClickCount = 32767;
constexpr int kSecondsPerDay = 86'400;
constexpr int kMillisecondsPerDay = kSecondsPerDay * 1000;

// --- boards -------------------------------------------------------------------------------

struct Shape {
    int cards;
    int rowLength;
    float firstRowTop;
    // Both origins are offsets inside the picture box; leftOf and topOf add whole column and row
    // steps to them.
    float columnOrigin;
};
constexpr Shape kTwenty{20, 5, 900, 600};
constexpr Shape kThirtySix{36, 6, 120, 120};

// Any size other than 20 is taken as the board of 36, so callers must pass 20 or 36.
const Shape& shapeOf(int cards) {
    return cards == 20 ? kTwenty : kThirtySix;
}

// Where grid position p (1-based) puts its card inside the picture box.
float leftOf(const Shape& shape, int p) {
    // The offset is worked out in integers and then converted, so the exact float comparison in
    // Card is dependable. Position 7 of the board of 20 is column (7 - 1) % 5 = 1, hence 600 + 960
    // = 1560. Without the - 1, position 5 would wrap to the first column.
    return shape.columnOrigin + static_cast<float>((p - 1) % shape.rowLength * 960);
}
float topOf(const Shape& shape, int p) {
    // Integer division gives the row: position 7 on the board of 20 is in row 6 / 5 = 1, so its
    // top is 900 + 840 = 1740. On the board of 36 the same position starts the second row, at 120
    // + 840 = 960.
    return shape.firstRowTop + static_cast<float>((p - 1) / shape.rowLength * 840);
}

// Expects 0 to 86399; the two-digit helper builds characters by arithmetic and has no room for a
// third digit. 3725 becomes "01:02:05": 3725 / 3600 = 1, 3725 / 60 % 60 = 2, 3725 % 60 = 5.
std::string clockText(int secondOfDay) {
    const auto two = [](int value) {
        return std::string{static_cast<char>('0' + value / 10),
                           static_cast<char>('0' + value % 10)};
    };
    return two(secondOfDay / 3600) + ":" + two(secondOfDay / 60 % 60) + ":" + two(secondOfDay % 60);
}

// The second of the day that "HH:MM:SS" names, or nothing.
std::optional<int> secondOfDay(const std::string& text) {
    // The length is tested first, so the fixed positions read below exist. The empty start time of
    // a program that has not dealt yet is refused here, which is how Model::tick recognises it.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return std::nullopt;
    }
    int fields[3] = {};
    for (int f = 0; f < 3; ++f) {
        // Field f starts at character 3 * f, because each field is two digits and a colon.
        const char high = text[static_cast<std::size_t>(3 * f)];
        const char low = text[static_cast<std::size_t>(3 * f + 1)];
        if (high < '0' || high > '9' || low < '0' || low > '9') {
            return std::nullopt;
        }
        fields[f] = (high - '0') * 10 + (low - '0');
    }
    // Two digits can still name no time: "24:00:00" and "12:60:00" pass the digit test and are
    // refused here. "12:00:05" gives (12 * 60 + 0) * 60 + 5 = 43205.
    if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) {
        return std::nullopt;
    }
    return (fields[0] * 60 + fields[1]) * 60 + fields[2];
}

// --- events -------------------------------------------------------------------------------

enum class Kind : std::uint8_t {
    Deal,     // value: 20 or 36, the menu command of that size
    Click,    // value: card index; played only while that card is on the board and visible
    Tick,     // a tick of Timer1; played only while the timer is enabled
    Advance,  // value: milliseconds the clock moves on
    ClockTo,  // value: millisecond of the day the clock moves on to, across midnight if need be
    ClockSet, // value: millisecond of the day the computer's clock is set to; no time passes
    LongGame, // the game in play has gone on for some 32,760 clicks (the parity is kept)
    Exit,     // Game > Exit
};

// One step of a run, plain enough to be copied, stored and played again. failOp does not own its
// text, so it must point to something that outlives the event, such as a string literal. Null
// means that nothing is made to fail, and failNth then has no meaning.
struct Event {
    Kind kind;
    int value = 0;
    const char* failOp = nullptr; // an operation that fails at its failNth call in this event
    int failNth = 0;
};

std::string describe(const Event& e) {
    std::string text;
    switch (e.kind) {
    case Kind::Deal:
        text = "deal " + std::to_string(e.value);
        break;
    case Kind::Click:
        text = "click card " + std::to_string(e.value);
        break;
    case Kind::Tick:
        text = "tick";
        break;
    case Kind::Advance:
        text = "clock +" + std::to_string(e.value) + " ms";
        break;
    case Kind::ClockTo:
        text = "clock on to " + clockText(e.value / 1000) + "." + std::to_string(e.value % 1000);
        break;
    case Kind::ClockSet:
        text = "clock set to " + clockText(e.value / 1000) + "." + std::to_string(e.value % 1000);
        break;
    case Kind::LongGame:
        text = "long game";
        break;
    case Kind::Exit:
        text = "exit";
        break;
    }
    if (e.failOp != nullptr) {
        text += " (" + std::string(e.failOp) + " fails at call " + std::to_string(e.failNth) + ")";
    }
    return text;
}

// --- the model ----------------------------------------------------------------------------

struct Card {
    bool visible = false;
    std::string caption;
    Colour colour = 0;
    float left = 0;
    float top = 0;
    // Member by member, with the floats compared exactly. That works because both sides are
    // expected to hold the same whole-number positions; a tolerance would hide a card put slightly
    // off its place.
    friend bool operator==(const Card&, const Card&) = default;
};

// A fault that the rules raise; the handler ends where it is raised.
struct RuleFault {
    std::string description;
};

// What an event does besides changing the state. A fault raised inside the trap becomes an entry
// in boxes, while one outside it ends up in untrapped; the runner checks the two separately.
struct Outcome {
    std::vector<std::string> boxes;
    std::optional<std::string> untrapped; // description of a fault that leaves the handler
    int pauses = 0;
    std::map<int, std::string> pauseCaptions; // every card's caption as the pause began
};

// The rules of the game on a plain description of the board.
struct Model {
    // Keyed by card index, not by grid position. A matched card keeps its entry with visible off
    // until the whole board is destroyed, so the size of the map counts cards that exist, not
    // cards in view.
    std::map<int, Card> cards;
    bool twin20 = false;
    bool twin36 = false;
    int clickcount = 0;
    // Meaningful as the pending pick only while clickcount is odd. The values stay behind after
    // the judgement and are still compared with the game's.
    int firstindex = 0;
    int firstnumber = 0;
    // 37 entries so that card indices 1 to 36 can be used directly; slot 0 belongs to no card. A
    // deal of 20 rewrites slots 1 to 20 and leaves the others as they were.
    std::array<int, 37> number{};
    bool timer = false;
    std::string starttime;
    // The steady clock at the whole second of the time of day that `starttime` records.
    std::int64_t clockOrigin = 0;
    // Feeds a statistic and nothing else; no rule of the model depends on it.
    bool clockSetSinceDeal = false;
    // Written by tick alone. A deal leaves it as it is, and the completion message quotes whatever
    // the last tick stored.
    int elapsed = 0;
    std::string secondsCaption;
    bool completeVisible = false;
    std::string completeCaption;
    bool pictureVisible = false;
    bool unloaded = false;
    // True while the state is one that play without faults reaches: the board in play and
    // nothing else exists, and at most the pending pick is face up.
    bool regular = true;

    // Stands for the error trap of a handler. A RuleFault ends the body where it is raised, and
    // the changes made up to then stay, as there is no rollback. For that reason the order of
    // statements inside a body is part of the rules. The state counts as irregular afterwards.
    template <typename Body> void trapped(Outcome& out, Body&& body) {
        try {
            body();
        } catch (const RuleFault& fault) {
            out.boxes.push_back(fault.description);
            regular = false;
        }
    }

    Card& existing(int index) {
        const auto found = cards.find(index);
        if (found == cards.end()) {
            throw RuleFault{"Card " + std::to_string(index) + " does not exist"};
        }
        return found->second;
    }

    // Missing cards are passed over without a fault, unlike in existing(). Cards above count stay,
    // so clearing 20 on a full board of 36 would leave 21 to 36.
    void destroyThoseThatExist(int count) {
        for (int i = 1; i <= count; ++i) {
            cards.erase(i);
        }
    }

    // `order` is the shuffle's outcome: the card at each grid position 1..N.
    Outcome deal(int n, int msOfDayNow, std::int64_t steadyNow, const std::vector<int>& order) {
        Outcome out;
        bool& own = n == 20 ? twin20 : twin36;
        bool& other = n == 20 ? twin36 : twin20;
        // A re-deal of the size in play clears its old cards before the trap begins. The other
        // board is cleared inside it. afterInjectedFault relies on this split to tell whether a
        // failing destroy should show a box or leave the handler.
        if (own) {
            own = false;
            destroyThoseThatExist(n);
        }
        // A deal builds a whole new board, so it can end an irregular state. It is set before the
        // trap because a fault in there must be able to clear it again.
        regular = true;
        trapped(out, [&] {
            clickcount = 0;
            completeVisible = false;
            starttime = clockText(msOfDayNow / 1000);
            // The start text has whole seconds only, so the steady origin is moved back to the
            // start of that second. A deal at 12:00:00.250 with the steady clock at 5000 gives
            // 4750; a tick at 5800 then shows (5800 - 4750) / 1000 = 1 second, though 800 ms have
            // passed.
            clockOrigin = steadyNow - msOfDayNow % 1000;
            clockSetSinceDeal = false;
            timer = true;
            // Set before any card is created. If a creation fails halfway, the flag stays on, and
            // the next deal of this size clears what was made.
            own = true;
            if (other) {
                destroyThoseThatExist(n == 20 ? 36 : 20);
            }
            other = false;
            pictureVisible = true;
            // Card k and card k + n / 2 form a pair: on the board of 20, cards 3 and 13 both carry
            // 3; on the board of 36, cards 5 and 23 both carry 5. The numbers are fixed to the
            // cards, and the shuffle only decides where each card lies.
            for (int k = 1; k <= n / 2; ++k) {
                number[static_cast<std::size_t>(k)] = k;
                number[static_cast<std::size_t>(k + n / 2)] = k;
            }
            const Shape& shape = shapeOf(n);
            for (int p = 1; p <= n; ++p) {
                const int index = order[static_cast<std::size_t>(p - 1)];
                // A card can outlive its board: completionCheck clears the flags before the cards
                // go, so a destroy that fails there leaves cards that no flag accounts for. The
                // next deal does not clear them and meets them here.
                if (cards.contains(index)) {
                    throw RuleFault{"Card " + std::to_string(index) + " cannot be created"};
                }
                cards[index] = Card{true, "", kFaceDown, leftOf(shape, p), topOf(shape, p)};
            }
        });
        // Catches leftovers that did not collide. With neither flag on and cards 30 to 36 still
        // there, a deal of 20 creates 1 to 20 without a fault, yet 27 cards exist.
        if (static_cast<int>(cards.size()) != n) {
            regular = false; // cards of an earlier board were left over
        }
        return out;
    }

    // Resets colours only; the callers clear the captions of the two picks themselves. Hidden
    // cards are recoloured too. The two tests are independent because an irregular state may have
    // both flags on, and a missing card raises a fault after the ones before it have been
    // recoloured.
    void faceDownAll() {
        if (twin20) {
            for (int i = 1; i <= 20; ++i) {
                existing(i).colour = kFaceDown;
            }
        }
        if (twin36) {
            for (int i = 1; i <= 36; ++i) {
                existing(i).colour = kFaceDown;
            }
        }
    }

    // Ends the game once no card of the board in play is visible. The scan stops at the first
    // visible card, so a missing card raises a fault only if no visible one comes before it. If
    // both flags are on, the board of 36 is the one examined.
    void completionCheck() {
        const int n = twin36 ? 36 : twin20 ? 20 : 0;
        for (int i = 1; i <= n; ++i) {
            if (existing(i).visible) {
                return;
            }
        }
        // With no board in play the scan above has nothing to look at and finds no visible card.
        // Without this test that would count as a finished game.
        if (n == 0) {
            return;
        }
        timer = false;
        pictureVisible = false;
        completeVisible = true;
        // Attempts are single clicks, not pairs: 24 clicks and a last tick at 42 seconds give "You
        // have completed the game in 42 Seconds and 24 Attempts." The time is that of the last
        // tick, not of this click.
        completeCaption = "You have completed the game in " + std::to_string(elapsed) +
                          " Seconds and " + std::to_string(clickcount) + " Attempts.";
        // The flags go first and the cards after them, so a destroy that fails in the program
        // leaves cards behind with both flags off.
        twin20 = false;
        twin36 = false;
        for (int i = 1; i <= n; ++i) {
            existing(i);
            cards.erase(i);
        }
    }

    // Plays a click through to the end of the judgement. An odd count stores the pick and returns;
    // an even count pauses, compares the two picks and looks for the end of the game.
    Outcome click(int index) {
        Outcome out;
        trapped(out, [&] {
            Card& card = existing(index);
            // The card is turned up before the count is checked, so a click that overflows leaves
            // it face up with its number showing.
            card.colour = kReveal;
            card.caption = std::to_string(number[static_cast<std::size_t>(index)]);
            if (clickcount == kMaxClickCount) {
                throw RuleFault{"Overflow: 32767 + 1 leaves the 16-bit range"};
            }
            ++clickcount;
            if (clickcount % 2 != 0) {
                firstindex = index;
                firstnumber = number[static_cast<std::size_t>(index)];
                return;
            }
            const int secondnumber = number[static_cast<std::size_t>(index)];
            out.pauses = 1;
            // Taken after the second card is turned up and before the judgement changes anything.
            // Hidden cards are included, and those of matched pairs still have their numbers as
            // captions.
            for (const auto& [i, c] : cards) {
                out.pauseCaptions[i] = c.caption;
            }
            // Has to come before the comparison of numbers: a card picked twice always equals
            // itself, and would otherwise be taken off the board without its partner.
            if (index == firstindex) {
                faceDownAll();
                existing(firstindex).caption = "";
                existing(index).caption = "";
            } else if (secondnumber == firstnumber) {
                // The pair is hidden, not destroyed, and keeps its captions. Checks for face-up
                // cards must therefore look at visible first.
                existing(firstindex).visible = false;
                existing(index).visible = false;
            } else {
                faceDownAll();
                existing(firstindex).caption = "";
                existing(index).caption = "";
            }
            // Runs after each judged pair of clicks, a mismatch included, which matters in
            // irregular states where the visible cards may already be gone.
            completionCheck();
        });
        return out;
    }

    // The real seconds since the deal, whatever the time of day did meanwhile.
    Outcome tick(std::int64_t steadyNow) {
        Outcome out;
        if (!secondOfDay(starttime)) {
            out.untrapped = "Type mismatch: \"" + starttime + "\" is not a time";
            return out;
        }
        elapsed = static_cast<int>((steadyNow - clockOrigin) / 1000);
        secondsCaption = std::to_string(elapsed) + " Seconds";
        return out;
    }
};

// --- the program under test ---------------------------------------------------------------

struct Program {
    // Must stay declared before game, which is built with references to it: members are
    // constructed in this order and destroyed in reverse.
    FakeRuntime rt;
    Game game{rt, rt};
};

// The model as the state of `p` shows it, after a fault cut a handler short at a point that
// the model does not follow. `startRecorded` when the handler got past recording the start
// time, at `clockOrigin`.
Model readBack(Program& p, const Model& before, bool startRecorded, std::int64_t clockOrigin) {
    Model m;
    for (const auto& [index, state] : p.rt.cards) {
        m.cards[index] =
            Card{state.visible != kFalse, state.caption, state.backColor, state.left, state.top};
    }
    m.twin20 = p.game.twin20active != kFalse;
    m.twin36 = p.game.twin36active != kFalse;
    m.clickcount = p.game.clickcount;
    m.firstindex = p.game.firstindex;
    m.firstnumber = p.game.firstnumber;
    for (int i = 0; i <= 36; ++i) {
        m.number[static_cast<std::size_t>(i)] = p.game.cardnumber(i);
    }
    m.timer = p.rt.timerEnabled != kFalse;
    m.starttime = p.game.starttime;
    m.clockOrigin = startRecorded ? clockOrigin : before.clockOrigin;
    m.clockSetSinceDeal = !startRecorded && before.clockSetSinceDeal;
    m.elapsed = p.game.elapsedseconds;
    m.secondsCaption = p.rt.secondsLabel.caption;
    m.completeVisible = p.rt.completeLabel.visible != kFalse;
    m.completeCaption = p.rt.completeLabel.caption;
    m.pictureVisible = p.rt.picture.visible != kFalse;
    m.unloaded = before.unloaded;
    // Set without looking whether the state happens to be sound. The strict invariants stay off
    // until a later deal restores the mark.
    m.regular = false;
    return m;
}

// Passed along by value with its own text, so it stays valid after the runner has cleared its
// records or replaced the program. shrink compares check alone, since numbers and card names in
// detail may change as events are removed.
struct Failure {
    std::string check; // what kind of check failed; a shrunk list must fail the same one
    std::string detail;
    std::size_t event = 0; // index of the event after which it was found
};

// Counted per runner and summed by the test, which uses several of the counters to prove that the
// run reached the rarer situations.
struct Stats {
    long events = 0;
    long irregular = 0; // events played while faults had left an irregular state
    long skipped = 0;
    long deals = 0;
    long dealsWithPickPending = 0;
    long clicks = 0;
    long pairs = 0;
    long completions = 0;
    long ticks = 0;
    long ticksPastMidnight = 0;
    long ticksAfterClockSet = 0;
    long trappedInjected = 0;
    long untrappedInjected = 0;
    // The event made fewer calls of the chosen operation than failNth asked for. Nothing failed,
    // and the event is then judged like an ordinary one.
    long armedNotReached = 0;
    long ruleFaults = 0;
    long overflows = 0;
    long restarts = 0;
};

std::string flagText(platform::Boolean value) {
    return std::to_string(value);
}

// Keeps a program and a model in step. Each event goes to the program first and then to the model,
// and the two are compared. After an injected fault the model is rebuilt from the program instead.
// When the program has ended, both are replaced together.
class Runner {
public:
    Runner() { start(platform::DateTime{19'000, 12 * 3600 * 1000}); }

    const Stats& stats() const { return stats_; }
    Program& program() { return *program_; }
    const Model& model() const { return model_; }

    // Plays one event, checks it, and returns the first fault found.
    std::optional<Failure> play(const Event& e) {
        std::optional<Failure> failure = playChecked(e);
        FakeRuntime& rt = program_->rt;
        // The records are emptied after each event, so the checks of boxes and pauses see what one
        // event produced. This happens after playChecked, which still needs them.
        rt.log.clear();
        rt.messages.clear();
        rt.created.clear();
        rt.pauses.clear();
        rt.captionsDuringPause.clear();
        if (restartPending_) {
            start(rt.clock);
        }
        return failure;
    }

private:
    // The clock is taken by value on purpose: play passes rt.clock, which lives inside the program
    // that the next line destroys. The time of day carries on over a restart, while the steady
    // clock starts afresh with the new fake.
    void start(platform::DateTime clock) {
        program_ = std::make_unique<Program>();
        program_->rt.clock = clock;
        program_->game.Form_Load();
        program_->rt.log.clear();
        // A default model has to describe the program right after Form_Load. If loading starts to
        // leave another state behind, the defaults in Model must follow, or the next event reports
        // a mismatch.
        model_ = Model{};
        restartPending_ = false;
        ++stats_.restarts;
    }

    // Makes any list of events playable. While shrinking, a click may lose the deal that created
    // its card; it is then skipped and does not count as a failure.
    bool applicable(const Event& e) const {
        const FakeRuntime& rt = program_->rt;
        switch (e.kind) {
        case Kind::Click: {
            const auto found = rt.cards.find(static_cast<std::int16_t>(e.value));
            return found != rt.cards.end() && found->second.visible != kFalse;
        }
        case Kind::Tick:
            return rt.timerEnabled != kFalse;
        default:
            return true;
        }
    }

    // The handler call of an event; a fault that leaves the handler is returned.
    std::optional<std::string> run(const Event& e) {
        Program& p = *program_;
        try {
            switch (e.kind) {
            case Kind::Deal:
                e.value == 20 ? p.game.twin20_Click() : p.game.twin36_Click();
                break;
            case Kind::Click:
                // The model judges a second pick within the same event, so the helper has to have
                // played the pause and the judgement by the time it returns.
                testing_support::clickAndJudge(p.game, p.rt, static_cast<std::int16_t>(e.value));
                break;
            case Kind::Tick:
                p.game.Timer1_Timer();
                break;
            case Kind::Advance:
                p.rt.advance(e.value);
                break;
            case Kind::ClockTo:
                // The day's length is added before the remainder so that the step is never
                // negative. From 23:00 to 01:00 it is (3,600,000 - 82,800,000 + 86,400,000) %
                // 86,400,000 = 7,200,000 ms, two hours across midnight. The same time as now gives
                // 0.
                p.rt.advance((e.value - p.rt.clock.millisecond + kMillisecondsPerDay) %
                             kMillisecondsPerDay);
                break;
            case Kind::ClockSet:
                p.rt.setTimeOfDay(0, 0, 0, e.value);
                break;
            case Kind::LongGame:
                // A count of 5 becomes 32761, so a pending pick stays pending. The maximum keeps a
                // count that is already higher from being lowered. The model makes the same jump
                // in playChecked, and the two must agree.
                p.game.clickcount = static_cast<std::int16_t>(
                    std::max<int>(p.game.clickcount, 32'760 + p.game.clickcount % 2));
                break;
            case Kind::Exit:
                p.game.exit1_Click();
                break;
            }
        } catch (const platform::Fault& fault) {
            return fault.description();
        }
        return std::nullopt;
    }

    std::optional<Failure> playChecked(const Event& e) {
        if (!applicable(e)) {
            ++stats_.skipped;
            return std::nullopt;
        }
        ++stats_.events;
        Program& p = *program_;
        // The model changes below, and several checks need the state before the event: which cards
        // were visible, what was pending, and whether the state was regular.
        const Model before = model_;
        const int nowMs = p.rt.clock.millisecond;
        const int nowSecond = nowMs / 1000;
        const std::int64_t steadyNow = p.rt.steady;
        // Call counts run on across events, so a deal is recognised as having recorded its start
        // time by the count having grown since here.
        const int startsRecorded = p.rt.calls("timeToText");
        const bool pickPending = p.game.clickcount % 2 != 0;
        const int callsBefore = e.failOp != nullptr ? p.rt.calls(e.failOp) : 0;
        // Cards of the board of this size that a re-deal would destroy outside the trap.
        int ownCards = 0;
        // Each existing card of the old board costs one destroyCard call before the trap. After a
        // full board of 20 is dealt again, failures 1 to 20 of that call belong outside the trap.
        if (e.kind == Kind::Deal && (e.value == 20 ? before.twin20 : before.twin36)) {
            for (const auto& entry : p.rt.cards) {
                ownCards += entry.first <= e.value ? 1 : 0;
            }
        }
        if (e.failOp != nullptr) {
            p.rt.failAt(e.failOp, e.failNth);
        }

        std::optional<std::string> escaped;
        try {
            escaped = run(e);
        } catch (const std::exception& other) {
            return Failure{"exception", std::string("not a platform::Fault: ") + other.what()};
        }

        if (e.failOp != nullptr) {
            // The failing call is counted too: with 12 calls before and failNth 3, the failure
            // came if the count has reached 15.
            const bool fired = p.rt.calls(e.failOp) >= callsBefore + e.failNth;
            p.rt.failAt(e.failOp, 0); // disarmed: a count already passed never comes again
            if (fired) {
                // A failing timeToText is counted as a call but produced no start text, so it must
                // not pass as a recorded start.
                const bool startRecorded = e.kind == Kind::Deal &&
                                           p.rt.calls("timeToText") > startsRecorded &&
                                           std::string(e.failOp) != "timeToText";
                return afterInjectedFault(e, escaped, ownCards, startRecorded,
                                          steadyNow - nowMs % 1000);
            }
            ++stats_.armedNotReached;
        }

        Outcome expected;
        switch (e.kind) {
        case Kind::Deal: {
            ++stats_.deals;
            stats_.dealsWithPickPending += pickPending ? 1 : 0;
            // The model does not imitate the shuffle; it reads the order that the game drew. The
            // order is first shown to be a permutation, and comparing card positions afterwards
            // shows that the game really laid the cards out that way.
            std::vector<int> order;
            for (int pos = 1; pos <= e.value; ++pos) {
                order.push_back(p.game.cardorder(pos));
            }
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            // Once sorted, a permutation of 1 to N has k at place k - 1, so a missing or repeated
            // card shows up as the first difference.
            for (int k = 1; k <= e.value; ++k) {
                if (sorted[static_cast<std::size_t>(k - 1)] != k) {
                    return Failure{"shuffle", "cardorder(1.." + std::to_string(e.value) +
                                                  ") is not a permutation"};
                }
            }
            expected = model_.deal(e.value, nowMs, steadyNow, order);
            break;
        }
        case Kind::Click:
            ++stats_.clicks;
            expected = model_.click(e.value);
            break;
        case Kind::Tick:
            ++stats_.ticks;
            // The time of day reads earlier than the start. Besides a passed midnight, a clock
            // that was set back also brings this about.
            if (const auto start = secondOfDay(model_.starttime); start && nowSecond < *start) {
                ++stats_.ticksPastMidnight;
            }
            stats_.ticksAfterClockSet += model_.clockSetSinceDeal ? 1 : 0;
            expected = model_.tick(steadyNow);
            break;
        case Kind::LongGame:
            model_.clickcount = std::max(model_.clickcount, 32'760 + model_.clickcount % 2);
            break;
        case Kind::Exit:
            model_.unloaded = true;
            break;
        case Kind::ClockSet:
            model_.clockSetSinceDeal = true;
            break;
        // Passing time changes no state of the model; deal and tick receive the time as arguments.
        // The comparison below still runs and shows that the game did not react.
        case Kind::Advance:
        case Kind::ClockTo:
            break;
        }
        stats_.ruleFaults += static_cast<long>(expected.boxes.size());
        for (const std::string& box : expected.boxes) {
            stats_.overflows += box.starts_with("Overflow") ? 1 : 0;
        }

        // The order of these checks decides the name under which a failure is reported, and shrink
        // follows that name. Faults and boxes come before the state because a differing state is
        // often just their consequence.
        if (escaped != expected.untrapped) {
            return Failure{"untrapped fault",
                           "escaped: " + escaped.value_or("nothing") +
                               ", expected: " + expected.untrapped.value_or("nothing")};
        }
        if (p.rt.messages != expected.boxes) {
            return Failure{"boxes",
                           "shown " + join(p.rt.messages) + ", expected " + join(expected.boxes)};
        }
        if (auto mismatch = compare(p, model_)) {
            return mismatch;
        }
        if (auto pause = checkPause(p, expected)) {
            return pause;
        }
        if (before.regular && expected.pauses > 0) {
            // During the judgement the two picks are the only cards on the board face up.
            std::set<int> faceUp;
            // Cards of pairs already taken still have captions, so only those visible before the
            // click count. checkPause has already shown that there was one pause, so front()
            // exists. When the same card is picked twice, the expected set collapses to a single
            // card.
            for (const auto& [index, caption] : p.rt.captionsDuringPause.front()) {
                const auto card = before.cards.find(index);
                if (!caption.empty() && card != before.cards.end() && card->second.visible) {
                    faceUp.insert(index);
                }
            }
            if (faceUp != std::set<int>{before.firstindex, e.value}) {
                return Failure{"judgement", std::to_string(faceUp.size()) +
                                                " cards face up during the judgement"};
            }
        }
        // Uses the mark as it is after the event: a deal that ended an irregular state is held to
        // the strict invariants at once.
        if (auto broken = checkInvariants(p, model_.regular)) {
            return broken;
        }
        stats_.irregular += before.regular ? 0 : 1;
        if (e.kind == Kind::Click && model_.completeVisible && !before.completeVisible) {
            ++stats_.completions;
            if (before.regular) {
                // Only the two picks of this click were still on the board.
                int visibleBefore = 0;
                for (const auto& entry : before.cards) {
                    visibleBefore += entry.second.visible ? 1 : 0;
                }
                if (visibleBefore != 2) {
                    return Failure{"completion", "the game ended with " +
                                                     std::to_string(visibleBefore - 2) +
                                                     " more cards on the board"};
                }
            }
        }
        // Equal sizes mean that the click destroyed no board, so the last pair of a game is
        // counted as a completion and not here. The clicked card was visible before; if it is
        // hidden now, it was matched.
        if (e.kind == Kind::Click && before.cards.size() == model_.cards.size() &&
            model_.clickcount % 2 == 0 && expected.boxes.empty()) {
            const auto card = model_.cards.find(e.value);
            stats_.pairs += card != model_.cards.end() && !card->second.visible ? 1 : 0;
        }
        // Nothing can be played on a program that has ended, whether by an escaped fault or by
        // Exit. The restart itself waits until play has cleared up.
        if (escaped || model_.unloaded) {
            restartPending_ = true;
        }
        return std::nullopt;
    }

    // Judges an event whose injected failure took place. The model does not say where a handler
    // stops, so only the general promises are checked: the fault came out on the right side of the
    // trap, showed the right text, and left the basic invariants intact. The model then takes over
    // the resulting state.
    std::optional<Failure> afterInjectedFault(const Event& e,
                                              const std::optional<std::string>& escaped,
                                              int ownCards, bool startRecorded,
                                              std::int64_t clockOrigin) {
        Program& p = *program_;
        const std::string description = "Injected failure of " + std::string(e.failOp);
        // Only clicks and the fresh part of a deal trap their faults.
        const bool trapped = e.kind == Kind::Click ||
                             (e.kind == Kind::Deal &&
                              !(std::string(e.failOp) == "destroyCard" && e.failNth <= ownCards));
        if (trapped) {
            ++stats_.trappedInjected;
            if (escaped) {
                return Failure{"trap", "the fault left the handler: " + *escaped};
            }
            if (p.rt.messages != std::vector<std::string>{description}) {
                return Failure{"trap", "expected one box \"" + description + "\", shown " +
                                           join(p.rt.messages)};
            }
            // The trap does not roll back: the count was set to zero at the start of the deal and
            // must still be zero after the fault.
            if (e.kind == Kind::Deal && p.game.clickcount != 0) {
                return Failure{"trap", "the deal's reset of the click count was undone"};
            }
            // The failing call may lie before or after the count goes up, so both values are
            // accepted. Anything else would mean that a click was counted twice or that the count
            // was reset.
            if (e.kind == Kind::Click && p.game.clickcount != model_.clickcount &&
                p.game.clickcount != model_.clickcount + 1) {
                return Failure{"trap", "click count went from " +
                                           std::to_string(model_.clickcount) + " to " +
                                           std::to_string(p.game.clickcount)};
            }
        } else {
            ++stats_.untrappedInjected;
            // An empty optional differs from any string, so this also catches a fault that was
            // swallowed silently.
            if (escaped != description) {
                return Failure{"no trap", "expected \"" + description +
                                              "\" to leave the handler, got " +
                                              escaped.value_or("nothing")};
            }
            if (!p.rt.messages.empty()) {
                return Failure{"no trap", "a box was shown: " + join(p.rt.messages)};
            }
            restartPending_ = true; // the window ends the program
        }
        if (auto broken = checkInvariants(p, false)) {
            return broken;
        }
        model_ = readBack(p, model_, startRecorded, clockOrigin);
        return std::nullopt;
    }

    static std::string join(const std::vector<std::string>& texts) {
        std::string all = "[";
        for (const std::string& text : texts) {
            // The size exceeds 1 once something follows the opening bracket, so the comma is left
            // out before the first text only.
            all += (all.size() > 1 ? ", \"" : "\"") + text + "\"";
        }
        return all + "]";
    }

    static std::optional<Failure> compare(Program& p, const Model& m) {
        // The union of both sets of indices is walked, so a card known to just one side is found
        // whichever side that is.
        std::set<int> indices;
        for (const auto& entry : p.rt.cards) {
            indices.insert(entry.first);
        }
        for (const auto& entry : m.cards) {
            indices.insert(entry.first);
        }
        for (const int index : indices) {
            const auto actual = p.rt.cards.find(static_cast<std::int16_t>(index));
            const auto expected = m.cards.find(index);
            const std::string name = "card " + std::to_string(index);
            if (actual == p.rt.cards.end() || expected == m.cards.end()) {
                return Failure{"cards on the board",
                               name + (expected == m.cards.end() ? " exists" : " is missing")};
            }
            const Card shown{actual->second.visible != kFalse, actual->second.caption,
                             actual->second.backColor, actual->second.left, actual->second.top};
            if (!(shown == expected->second)) {
                std::ostringstream text;
                text << name << ": visible " << shown.visible << " caption \"" << shown.caption
                     << "\" colour " << shown.colour << " at " << shown.left << "," << shown.top
                     << "; expected visible " << expected->second.visible << " caption \""
                     << expected->second.caption << "\" colour " << expected->second.colour
                     << " at " << expected->second.left << "," << expected->second.top;
                return Failure{"card state", text.str()};
            }
        }
        // Uses the name of the compared value as the check, so shrinking keeps to a list that gets
        // the same value wrong.
        const auto differs = [](const std::string& what, const auto& actual, const auto& expected) {
            std::ostringstream text;
            text << what << " is " << actual << ", expected " << expected;
            return Failure{what, text.str()};
        };
        // Flags are compared as true or false, since anything but kFalse counts as set. That they
        // hold exactly kTrue or kFalse is left to checkInvariants.
        if ((p.game.twin20active != kFalse) != m.twin20) {
            return differs("twin20active", flagText(p.game.twin20active), m.twin20);
        }
        if ((p.game.twin36active != kFalse) != m.twin36) {
            return differs("twin36active", flagText(p.game.twin36active), m.twin36);
        }
        if (p.game.clickcount != m.clickcount) {
            return differs("clickcount", p.game.clickcount, m.clickcount);
        }
        if (p.game.firstindex != m.firstindex) {
            return differs("firstindex", p.game.firstindex, m.firstindex);
        }
        if (p.game.firstnumber != m.firstnumber) {
            return differs("firstnumber", p.game.firstnumber, m.firstnumber);
        }
        if ((p.rt.timerEnabled != kFalse) != m.timer) {
            return differs("timer", p.rt.timerEnabled, m.timer);
        }
        if (p.game.starttime != m.starttime) {
            return differs("starttime", p.game.starttime, m.starttime);
        }
        if (p.game.elapsedseconds != m.elapsed) {
            return differs("elapsedseconds", p.game.elapsedseconds, m.elapsed);
        }
        if (p.rt.secondsLabel.caption != m.secondsCaption) {
            return differs("seconds caption", p.rt.secondsLabel.caption, m.secondsCaption);
        }
        if ((p.rt.completeLabel.visible != kFalse) != m.completeVisible) {
            return differs("completion message visible", p.rt.completeLabel.visible,
                           m.completeVisible);
        }
        // The text matters only while it is on show, so a hidden message may hold anything.
        if (m.completeVisible && p.rt.completeLabel.caption != m.completeCaption) {
            return differs("completion message", p.rt.completeLabel.caption, m.completeCaption);
        }
        if ((p.rt.picture.visible != kFalse) != m.pictureVisible) {
            return differs("board visible", p.rt.picture.visible, m.pictureVisible);
        }
        if (p.rt.unloaded != m.unloaded) {
            return differs("unloaded", p.rt.unloaded, m.unloaded);
        }
        return std::nullopt;
    }

    static std::optional<Failure> checkPause(Program& p, const Outcome& expected) {
        // As many entries of 300 as pauses are expected, so one comparison covers both the number
        // of pauses and their length.
        const std::vector<std::int32_t> pauses(static_cast<std::size_t>(expected.pauses), 300);
        if (p.rt.pauses != pauses) {
            return Failure{"pause", std::to_string(p.rt.pauses.size()) + " pauses, expected " +
                                        std::to_string(expected.pauses)};
        }
        // Without a pause there are no recorded captions, and front() below would be called on an
        // empty container.
        if (expected.pauses == 0) {
            return std::nullopt;
        }
        std::map<int, std::string> shown;
        for (const auto& [index, caption] : p.rt.captionsDuringPause.front()) {
            shown[index] = caption;
        }
        if (shown != expected.pauseCaptions) {
            return Failure{"pause", "captions during the pause differ from the model's"};
        }
        return std::nullopt;
    }

    // Invariants of the state. The first ones hold whatever happened; the rest hold while
    // the state is one that play without faults reaches.
    static std::optional<Failure> checkInvariants(Program& p, bool regular) {
        const Game& g = p.game;
        const FakeRuntime& rt = p.rt;
        const auto broken = [](const std::string& text) { return Failure{"invariant", text}; };
        for (const platform::Boolean flag : {g.twin20active, g.twin36active}) {
            if (flag != kTrue && flag != kFalse) {
                return broken("a flag holds " + flagText(flag) + ", neither True nor False");
            }
        }
        // Never negative, and never more than the real time since the program started.
        const std::int64_t sinceStart = rt.steady - FakeRuntime{}.steady;
        // The 999 ms allow for the origin being moved back to a whole second. A deal at .999
        // followed by a tick 1 ms later shows 1 second: 1000 is not greater than 1 + 999. Widening
        // before the multiplication avoids an int overflow.
        if (g.elapsedseconds < 0 || std::int64_t{g.elapsedseconds} * 1000 > sinceStart + 999) {
            return broken("the clock shows " + std::to_string(g.elapsedseconds) + " seconds");
        }
        if (g.clickcount < 0) {
            return broken("negative click count " + std::to_string(g.clickcount));
        }
        if (rt.timerEnabled != kFalse && !secondOfDay(g.starttime)) {
            return broken("the timer runs with start time \"" + g.starttime + "\"");
        }
        if (rt.completeLabel.visible != kFalse) {
            for (const auto& [index, card] : rt.cards) {
                if (card.visible != kFalse) {
                    return broken("completion message shown with card " + std::to_string(index) +
                                  " on the board");
                }
            }
        }
        if (!regular) {
            return std::nullopt;
        }

        if (g.twin20active != kFalse && g.twin36active != kFalse) {
            return broken("both board flags are True");
        }
        const int n = g.twin20active != kFalse ? 20 : g.twin36active != kFalse ? 36 : 0;
        // The map is sorted and its keys are unique, so n cards of which the first is 1 and the
        // last is n can only be 1 to n without a gap.
        if (static_cast<int>(rt.cards.size()) != n ||
            (n > 0 && (rt.cards.begin()->first != 1 || rt.cards.rbegin()->first != n))) {
            return broken(std::to_string(rt.cards.size()) + " cards exist with a board of " +
                          std::to_string(n) + " in play");
        }
        if (n > 0 && rt.picture.visible == kFalse) {
            return broken("a board is in play but hidden");
        }
        if (rt.completeLabel.visible != kFalse && (n != 0 || rt.timerEnabled != kFalse)) {
            return broken("completion message shown while a game goes on");
        }
        const bool pending = g.clickcount % 2 != 0;
        std::map<int, int> hiddenNumbers;
        for (const auto& [index, card] : rt.cards) {
            const std::string name = "card " + std::to_string(index);
            // Matched cards keep their captions, so they are only counted by number here and skip
            // the tests of their looks.
            if (card.visible == kFalse) {
                ++hiddenNumbers[g.cardnumber(index)];
                continue;
            }
            const bool faceUp = card.backColor == kReveal || !card.caption.empty();
            if (pending && index == g.firstindex) {
                if (card.backColor != kReveal ||
                    card.caption != std::to_string(g.cardnumber(index))) {
                    return broken("the pending pick " + name + " is not face up");
                }
            } else if (faceUp) {
                return broken(name + " is face up with no pick pending on it");
            } else if (card.backColor != kFaceDown) {
                return broken(name + " has colour " + std::to_string(card.backColor));
            }
        }
        // The loop above cannot notice this: if the pending card does not exist, no pass through
        // it ever compares with firstindex.
        if (pending && !rt.cards.contains(g.firstindex)) {
            return broken("the pending pick is not on the board");
        }
        // Cards leave the board in pairs, so a number found among the hidden cards must be there
        // exactly twice. One alone would mean that half a pair was taken.
        for (const auto& [number, count] : hiddenNumbers) {
            if (count != 2) {
                return broken(std::to_string(count) + " hidden cards carry " +
                              std::to_string(number));
            }
        }
        return std::nullopt;
    }

    std::unique_ptr<Program> program_;
    Model model_;
    Stats stats_;
    // Set while an event is checked and acted on at the end of play, because the program must
    // still exist while its records are read.
    bool restartPending_ = false;
};

// --- generating events ----------------------------------------------------------------------

struct FailureChoice {
    const char* op;
    int maxNth; // the injected call is one of 1..maxNth; a high one may not be reached
};

// The names are those under which the fake counts its calls. A wrong name would not fail the test
// here; its failures would just count as not reached.
const FailureChoice kClickFailures[] = {
    {"card", 80},         {"setBackColor", 40},   {"setCaption", 4}, {"integerToText", 3},
    {"textToInteger", 2}, {"caption", 2},         {"startPause", 1}, {"setVisible", 4},
    {"visible", 36},      {"setTimerEnabled", 1}, {"setTop", 1},     {"setLeft", 1},
    {"destroyCard", 36},
};
const FailureChoice kDealFailures[] = {
    {"createCard", 36}, {"destroyCard", 72},       {"card", 36},
    {"setVisible", 40}, {"setHeight", 40},         {"setWidth", 40},
    {"setTop", 40},     {"setLeft", 40},           {"setBackColor", 36},
    {"setCaption", 36}, {"nextRandom", 200},       {"reseed", 36},
    {"now", 1},         {"formatTime", 1},         {"textToTime", 1},
    {"timeToText", 1},  {"steadyMilliseconds", 1}, {"setTimerEnabled", 1},
};
const FailureChoice kTickFailures[] = {
    {"textToTime", 1},
    {"steadyMilliseconds", 1},
    {"integerToText", 1},
    {"setCaption", 1},
};
const FailureChoice kExitFailures[] = {{"unloadWindow", 1}};

// Chooses each event by looking at the program as it stands, so most events can be played. A run
// therefore depends on the seed and on the program's behaviour together, which is why shrinking
// replays the recorded list and does not generate it anew.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : random_(seed) {}

    Event next(Program& p) {
        // A pending last pair is rare, and the end of the game has its own loop of destroys. One
        // chance in five of a failure here makes faults in that stretch happen often enough.
        if (lastPairPending(p) && uniform() < 0.2) {
            return withFailure(p);
        }
        // The limits are cumulative: clicks get 0.60 and the remaining 0.135 at the end, ticks
        // 0.12, small advances 0.08, failures 0.03. The gap from 0.8300 to 0.8315 gives a long
        // game 0.15 percent. Moving one limit changes the share of both neighbours.
        const double r = uniform();
        if (r < 0.60) {
            return click(p);
        }
        if (r < 0.72) {
            return p.rt.timerEnabled != kFalse ? Event{Kind::Tick} : advance();
        }
        if (r < 0.80) {
            return advance();
        }
        if (r < 0.81) {
            // Just before midnight: the next ticks cross it.
            return Event{Kind::ClockTo, kMillisecondsPerDay - 1 - below(12'000)};
        }
        if (r < 0.815) {
            // From one hour to just under seven hours.
            return Event{Kind::Advance, 3'600'000 * (1 + below(6)) + below(3'600'000)};
        }
        if (r < 0.82) {
            // The computer's clock set back a little (a time-sync step), or back or forward by
            // hours.
            const int shifts[] = {-1 - below(10'000), -7'200'000, 3'600'000,
                                  below(kMillisecondsPerDay)};
            const int shift = shifts[below(4)];
            // In C++ the remainder of a negative number is negative, hence the addition and the
            // second remainder. One second after midnight less two hours is 1,000 - 7,200,000 =
            // -7,199,000, which becomes 79,201,000, or 22:00:01.
            return Event{Kind::ClockSet, ((p.rt.clock.millisecond + shift) % kMillisecondsPerDay +
                                          kMillisecondsPerDay) %
                                             kMillisecondsPerDay};
        }
        if (r < 0.83) {
            return deal();
        }
        if (r < 0.8315) {
            return Event{Kind::LongGame};
        }
        if (r < 0.835) {
            return Event{Kind::Exit};
        }
        if (r < 0.865) {
            return withFailure(p);
        }
        return click(p);
    }

private:
    // The engine's sequence is fixed by the standard, but how the distributions use it is left to
    // each library. The same seed may therefore give another run when built with another standard
    // library.
    double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }
    // Gives 0 to n - 1, as the distribution includes both ends; n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    Event advance() { return Event{Kind::Advance, below(2'500)}; }
    Event deal() { return Event{Kind::Deal, below(2) == 0 ? 20 : 36}; }

    // A card that is on the board: often the partner of a pending pick, sometimes the
    // pending pick itself, else any.
    Event click(Program& p) {
        std::vector<int> visible;
        for (const auto& [index, card] : p.rt.cards) {
            if (card.visible != kFalse) {
                visible.push_back(index);
            }
        }
        // Nothing to click at the start of a program or after a finished game, so a new board is
        // dealt. Callers must not take it for granted that the result is a click.
        if (visible.empty()) {
            return deal();
        }
        if (p.game.clickcount % 2 != 0) {
            const double r = uniform();
            const int first = p.game.firstindex;
            // The pending card may be missing in an irregular state; the draw then goes on to the
            // partner search, as r is also below 0.70.
            if (r < 0.05 && p.rt.cards.contains(static_cast<std::int16_t>(first))) {
                return Event{Kind::Click, first};
            }
            // Clicking blindly would seldom finish a board, so about two second picks in three go
            // for the partner. If no partner is visible, the loop ends without a result and any
            // visible card is taken.
            if (r < 0.70) {
                for (const int index : visible) {
                    if (index != first && p.game.cardnumber(index) == p.game.firstnumber) {
                        return Event{Kind::Click, index};
                    }
                }
            }
        }
        return Event{Kind::Click,
                     visible[static_cast<std::size_t>(below(static_cast<int>(visible.size())))]};
    }

    // The table's length is deduced from the array, so rows can be added without a count to keep
    // up. The event is taken by value and returned with the failure filled in.
    template <std::size_t N> Event failing(Event e, const FailureChoice (&choices)[N]) {
        const FailureChoice& choice = choices[below(static_cast<int>(N))];
        e.failOp = choice.op;
        e.failNth = 1 + below(choice.maxNth);
        return e;
    }

    Event withFailure(Program& p) {
        const double r = uniform();
        if (r < 0.55) {
            return failingHere(click(p), p);
        }
        if (r < 0.85) {
            return failingHere(deal(), p);
        }
        if (r < 0.97) {
            // With the timer off a tick would be skipped, so a plain advance without a failure is
            // played instead.
            return p.rt.timerEnabled != kFalse ? failing(Event{Kind::Tick}, kTickFailures)
                                               : advance();
        }
        return failing(Event{Kind::Exit}, kExitFailures);
    }

    // A third of the failures of deals and clicks go into a loop of destroys: that of a
    // re-deal, that of the other board inside a fresh deal, or that after the last pair.
    Event failingHere(Event e, Program& p) {
        if (uniform() < 0.35) {
            e.failOp = "destroyCard";
            // One more than the number of cards is possible on purpose, so that a failure just
            // past the end of the loop is tried too. Even on an empty board the range is valid,
            // from 1 to 1.
            e.failNth = 1 + below(static_cast<int>(p.rt.cards.size()) + 1);
            return e;
        }
        // The kind is looked at again because click() may have returned a deal.
        return e.kind == Kind::Click ? failing(e, kClickFailures) : failing(e, kDealFailures);
    }

    // The last pair of a game: its second pick ends the game.
    static bool lastPairPending(Program& p) {
        int visible = 0;
        for (const auto& entry : p.rt.cards) {
            visible += entry.second.visible != kFalse ? 1 : 0;
        }
        return visible == 2 && p.game.clickcount % 2 != 0;
    }

    std::mt19937_64 random_;
};

// --- replay and shrinking -------------------------------------------------------------------

std::optional<Failure> replay(const std::vector<Event>& events) {
    Runner runner;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (std::optional<Failure> failure = runner.play(events[i])) {
            failure->event = i;
            return failure;
        }
    }
    return std::nullopt;
}

using Player = std::function<std::optional<Failure>(const std::vector<Event>&)>;

// Delta debugging: removes ever smaller chunks of the list as long as the same check still
// fails when the rest is played by `play` on fresh objects.
std::vector<Event> shrink(std::vector<Event> events, const Failure& original, const Player& play) {
    // Whatever comes after the failing event cannot have caused it.
    events.resize(original.event + 1);
    // Each play may run thousands of events, so the number of plays is limited. When it is used
    // up, the shortest list found so far is returned, which still fails but may not be the
    // smallest.
    int budget = 4000; // plays
    const auto stillFails = [&](const std::vector<Event>& candidate) -> std::optional<Failure> {
        --budget;
        std::optional<Failure> failure = play(candidate);
        // A candidate that fails a different check is refused; otherwise shrinking could drift to
        // another failure than the one being reported.
        if (failure && failure->check == original.check) {
            return failure;
        }
        return std::nullopt;
    };
    std::size_t parts = 2;
    while (events.size() >= 2 && budget > 0) {
        // Rounded up, so the chunks cover the whole list: 10 events in 4 parts give chunks of 3,
        // 3, 3 and 1. With at least two events and two parts, a chunk is never the whole list.
        const std::size_t chunk = (events.size() + parts - 1) / parts;
        bool reduced = false;
        for (std::size_t begin = 0; begin < events.size() && budget > 0; begin += chunk) {
            const auto first = events.begin() + static_cast<std::ptrdiff_t>(begin);
            const auto last = events.begin() +
                              static_cast<std::ptrdiff_t>(std::min(events.size(), begin + chunk));
            std::vector<Event> candidate(events.begin(), first);
            candidate.insert(candidate.end(), last, events.end());
            if (const std::optional<Failure> failure = stillFails(candidate)) {
                // The shorter list may fail earlier than its end, and the events after that point
                // are dropped as well.
                candidate.resize(failure->event + 1);
                // This invalidates the iterators into events, so the pass is left at once and a
                // new one starts on the shorter list.
                events = candidate;
                parts = std::max<std::size_t>(parts - 1, 2);
                reduced = true;
                break;
            }
        }
        if (!reduced) {
            // The chunks are single events by now and none of them could be left out, so the list
            // cannot be reduced further this way.
            if (parts >= events.size()) {
                break;
            }
            parts = std::min(events.size(), parts * 2);
        }
    }
    return events;
}

// Unset, empty, zero, negative or not wholly numeric text such as "50x" gives the fallback. A
// mistyped setting therefore falls back quietly and does not stop the test.
long environmentNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != nullptr && *end == '\0' && value > 0 ? value : fallback;
}

// LUMEN_MODEL_SEED wins over LUMEN_MODEL_SEEDS. Its fallback of 0 stands for "not set", so seed 0
// cannot be asked for.
std::vector<std::uint64_t> seeds() {
    if (const long only = environmentNumber("LUMEN_MODEL_SEED", 0); only > 0) {
        return {static_cast<std::uint64_t>(only)};
    }
    std::vector<std::uint64_t> all;
    for (long s = 1; s <= environmentNumber("LUMEN_MODEL_SEEDS", 4); ++s) {
        all.push_back(static_cast<std::uint64_t>(s));
    }
    return all;
}

// Plays `count` events from `seed`; on a failure, reports the seed and the shrunk list.
Stats playSeed(std::uint64_t seed, long count) {
    Generator generator(seed);
    Runner runner;
    std::vector<Event> events;
    events.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        // Generated one at a time, as the next choice depends on what the previous event did to
        // the program. The list is kept so that a failure can be replayed without the generator.
        const Event e = generator.next(runner.program());
        events.push_back(e);
        if (std::optional<Failure> failure = runner.play(e)) {
            failure->event = events.size() - 1;
            const std::vector<Event> shortest = shrink(events, *failure, replay);
            // Played once more because the shortened list may fail with other details than the
            // full run; the report shows both.
            const std::optional<Failure> shown = replay(shortest);
            std::string list;
            for (std::size_t k = 0; k < shortest.size(); ++k) {
                list += "  " + std::to_string(k + 1) + ". " + describe(shortest[k]) + "\n";
            }
            ADD_FAILURE() << "seed " << seed << ", event " << failure->event + 1 << " ("
                          << describe(e) << "): " << failure->check << ": " << failure->detail
                          << "\nshortest event list that shows it (" << shortest.size()
                          << " events; replay with LUMEN_MODEL_SEED=" << seed << "):\n"
                          << list << "it fails with: "
                          << (shown ? shown->check + ": " + shown->detail : std::string("nothing"));
            // After a mismatch the model and the program no longer agree, so later events would
            // just repeat the failure.
            break;
        }
    }
    return runner.stats();
}

} // namespace

TEST(RandomPlay, EveryEventMatchesTheModelAndKeepsTheInvariants) {
    const long perSeed = environmentNumber("LUMEN_MODEL_EVENTS", 5000);
    Stats total;
    for (const std::uint64_t seed : seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Stats s = playSeed(seed, perSeed);
        // The sums are written out field by field: a counter newly added to Stats stays 0 in the
        // total until it gets a line here.
        total.events += s.events;
        total.skipped += s.skipped;
        total.irregular += s.irregular;
        total.deals += s.deals;
        total.dealsWithPickPending += s.dealsWithPickPending;
        total.clicks += s.clicks;
        total.pairs += s.pairs;
        total.completions += s.completions;
        total.ticks += s.ticks;
        total.ticksPastMidnight += s.ticksPastMidnight;
        total.ticksAfterClockSet += s.ticksAfterClockSet;
        total.trappedInjected += s.trappedInjected;
        total.untrappedInjected += s.untrappedInjected;
        total.armedNotReached += s.armedNotReached;
        total.ruleFaults += s.ruleFaults;
        total.overflows += s.overflows;
        total.restarts += s.restarts;
        // Stops before the reach checks below, which a run cut short by a failure could miss as
        // well and so bury the real report.
        if (HasFailure()) {
            return;
        }
    }
    std::printf("events %ld (skipped %ld, %ld in an irregular state), deals %ld (%ld with a pick "
                "pending), clicks %ld, pairs %ld, "
                "completions %ld, ticks %ld (%ld past midnight, %ld after the clock was set), "
                "injected faults trapped %ld, "
                "untrapped %ld, not reached %ld, faults of the rules %ld (overflows %ld), "
                "program starts %ld\n",
                total.events, total.skipped, total.irregular, total.deals,
                total.dealsWithPickPending, total.clicks, total.pairs, total.completions,
                total.ticks, total.ticksPastMidnight, total.ticksAfterClockSet,
                total.trappedInjected, total.untrappedInjected, total.armedNotReached,
                total.ruleFaults, total.overflows, total.restarts);
    // The run must have reached every kind of situation, or it proves little.
    EXPECT_GT(total.dealsWithPickPending, 0);
    // These depend on the length of the run. A small LUMEN_MODEL_EVENTS may leave one of the rarer
    // counters at zero and fail the test though no event went wrong.
    EXPECT_GT(total.pairs, 0);
    EXPECT_GT(total.completions, 0);
    EXPECT_GT(total.ticksPastMidnight, 0);
    EXPECT_GT(total.ticksAfterClockSet, 0);
    EXPECT_GT(total.trappedInjected, 0);
    EXPECT_GT(total.untrappedInjected, 0);
    EXPECT_GT(total.armedNotReached, 0);
    EXPECT_GT(total.overflows, 0);
}

TEST(RandomPlay, ShrinkingFindsTheShortestListThatStillFails) {
    // A stand-in for a fault of the program: it shows at the first tick that comes after a
    // deal of 36 and, later, a click on card 5. Around those three events lie many others.
    const Player faulty = [](const std::vector<Event>& list) -> std::optional<Failure> {
        // The stage only moves forward, and a deal of 20 in between does not reset it. The three
        // events must therefore all be there in this order, and nothing else is needed.
        int stage = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Event& e = list[i];
            if (stage == 0 && e.kind == Kind::Deal && e.value == 36) {
                stage = 1;
            } else if (stage == 1 && e.kind == Kind::Click && e.value == 5) {
                stage = 2;
            } else if (stage == 2 && e.kind == Kind::Tick) {
                return Failure{"stand-in", "found", i};
            }
        }
        return std::nullopt;
    };
    std::mt19937 random(7);
    std::vector<Event> events;
    // Adds 60 events that cannot stand in for the three that matter: clicks go to cards 6 to 35,
    // deals are of 20, and there are no ticks. That is why exactly one list of three is the right
    // answer.
    const auto noise = [&] {
        for (int k = 0; k < 60; ++k) {
            const int r = static_cast<int>(random() % 4);
            events.push_back(r == 0   ? Event{Kind::Advance, static_cast<int>(random() % 900)}
                             : r == 1 ? Event{Kind::Click, 6 + static_cast<int>(random() % 30)}
                             : r == 2 ? Event{Kind::Deal, 20}
                                      : Event{Kind::LongGame});
        }
    };
    noise();
    events.push_back({Kind::Deal, 36});
    noise();
    events.push_back({Kind::Click, 5});
    noise();
    events.push_back({Kind::Tick});
    noise();

    // Three blocks of noise and the three events put the failure at index 182 of 243 events.
    // shrink drops the last block at once and has to find its way through the other 180.
    const std::optional<Failure> failure = faulty(events);
    ASSERT_TRUE(failure);
    const std::vector<Event> shortest = shrink(events, *failure, faulty);
    ASSERT_EQ(shortest.size(), 3U);
    EXPECT_EQ(describe(shortest[0]), "deal 36");
    EXPECT_EQ(describe(shortest[1]), "click card 5");
    EXPECT_EQ(describe(shortest[2]), "tick");
}

TEST(RandomPlay, ReplayOfAListFindsAWrongStateAfterTheEventThatMadeIt) {
    // A state changed behind the game's back (a card shown again after its pair was taken)
    // is found by the comparison with the model at the next event.
    Runner runner;
    // On the board of 20, cards 3 and 13 both carry 3, so the second click takes the pair and
    // hides both cards.
    for (const Event& e : {Event{Kind::Deal, 20}, Event{Kind::Click, 3}, Event{Kind::Click, 13}}) {
        ASSERT_FALSE(runner.play(e));
    }
    runner.program().rt.cards.at(13).visible = kTrue;
    // An advance touches no card, so the mismatch can only come from the change made above. The
    // comparison runs after every played event, even one that does nothing to the board.
    const std::optional<Failure> failure = runner.play(Event{Kind::Advance, 10});
    ASSERT_TRUE(failure);
    // The unpaired hidden card breaks an invariant too, but the comparison with the model comes
    // first and gives the failure its name.
    EXPECT_EQ(failure->check, "card state");
}
