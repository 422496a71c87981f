// Instruction counts of the game logic alone: a deal of 20 cards, a deal of 36 cards, and a
// full scripted game on the 36-card board, each counted on its own when run under callgrind:
//
//   valgrind --tool=callgrind --collect-atstart=no logic_bench
//
// Each part is collected between two CALLGRIND_TOGGLE_COLLECT requests and written to a dump
// of its own named after the part. Run natively, the program plays the same script and checks
// its outcome, so a broken script cannot pass as a fast one.
//
// The services are a minimal runtime of this file: it keeps only what the game reads back
// (which cards exist, their visibility and captions), never blocks, and draws its random
// numbers from a fixed seed, so that every run deals the same boards and counts the same.
#include "game/game.h"
#include "platform/fault.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#if defined(LUMEN_HAVE_CALLGRIND)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) static_cast<void>(name)
#endif

namespace {

using platform::Boolean;
using platform::Control;
using platform::ControlKind;
using platform::kFalse;
using platform::kTrue;

class QuietRuntime final : public platform::Runtime, public platform::Services {
public:
    Control card(std::int16_t index) override {
        if (!cardExists(index)) {
            throw platform::Fault("Card " + std::to_string(index) + " does not exist");
        }
        return Control{ControlKind::Card, index};
    }
    bool cardExists(std::int16_t index) const override {
        return index >= 1 && index <= 36 && cards_[slot(index)].exists;
    }
    void createCard(std::int16_t index) override {
        if (index < 1 || index > 36 || cardExists(index)) {
            throw platform::Fault("Card " + std::to_string(index) + " cannot be created");
        }
        cards_[slot(index)] = Card{true, kFalse, {}};
    }
    void destroyCard(std::int16_t index) override {
        static_cast<void>(card(index));
        cards_[slot(index)].exists = false;
    }

    void setVisible(Control control, Boolean visible) override { state(control).visible = visible; }
    Boolean visible(Control control) override { return state(control).visible; }
    void setCaption(Control control, const std::string& caption) override {
        state(control).caption = caption;
    }
    std::string caption(Control control) override { return state(control).caption; }
    void setBackColor(Control, platform::Colour) override {}
    void setLeft(Control, platform::Twips) override {}
    void setTop(Control, platform::Twips) override {}
    void setWidth(Control, platform::Twips) override {}
    void setHeight(Control, platform::Twips) override {}

    void setTimerEnabled(Boolean enabled) override { timerEnabled = enabled; }
    bool isTimerEnabled() const override { return timerEnabled != platform::kFalse; }
    void unloadWindow() override {}
    void messageBox(const std::string& text) override {
        std::fprintf(stderr, "logic_bench: the game showed a fault: %s\n", text.c_str());
        std::exit(1);
    }
    void tickHandled(bool) override {}
    // The pause's timer is the caller's: its judgement runs at once (pick()).
    void startPause(std::int32_t) override {}

    float nextRandom() override { return static_cast<float>(generator_() >> 8) * 0x1p-24F; }
    void reseed() override {}
    platform::DateTime now() override {
        // The clock moves on by one second at every reading: the game clock has seconds to show.
        clock_.millisecond = (clock_.millisecond + 1000) % (platform::kSecondsPerDay * 1000);
        return clock_;
    }
    std::int64_t steadyMilliseconds() override { return steady_ += 1000; }

    Boolean timerEnabled = kFalse;

private:
    struct Card {
        bool exists = false;
        Boolean visible = kFalse;
        std::string caption;
    };
    struct Other {
        Boolean visible = kTrue;
        std::string caption;
    };

    static std::size_t slot(std::int16_t index) { return static_cast<std::size_t>(index); }

    Card& cardState(Control control) {
        static_cast<void>(card(control.index));
        return cards_[slot(control.index)];
    }
    struct Ref {
        Boolean& visible;
        std::string& caption;
    };
    Ref state(Control control) {
        if (control.kind == ControlKind::Card) {
            Card& c = cardState(control);
            return Ref{c.visible, c.caption};
        }
        Other& o = others_[static_cast<std::size_t>(control.kind)];
        return Ref{o.visible, o.caption};
    }

    std::array<Card, 37> cards_{};
    std::array<Other, 5> others_{};
    std::mt19937 generator_{20240601U};
    std::int64_t steady_ = 0;
    platform::DateTime clock_{19'000, 12 * 3600 * 1000};
};

// The two cards that carry `number` on the board of `cards` cards.
std::array<std::int16_t, 2> pairOf(const game::Game& game, std::int16_t number,
                                   std::int16_t cards) {
    std::array<std::int16_t, 2> found{};
    std::size_t n = 0;
    for (std::int16_t i = 1; i <= cards && n < 2; ++i) {
        if (game.cardnumber(i) == number) {
            found[n++] = i;
        }
    }
    if (n != 2) {
        std::fprintf(stderr, "logic_bench: number %d is not on the board twice\n", number);
        std::exit(1);
    }
    return found;
}

// A card click, and for a second pick its judgement, as the window runs them.
void pick(game::Game& game, std::int16_t index) {
    game.cmdnumber_Click(index);
    game.judgement();
}

// Every pair of the board in play, each first missed once (its card against a card of the next
// pair) and then found, with a clock tick after every two picks, until the board is empty.
void playWholeGame(game::Game& game, std::int16_t cards) {
    const auto pairs = static_cast<std::int16_t>(cards / 2);
    for (std::int16_t number = 1; number <= pairs; ++number) {
        const auto pair = pairOf(game, number, cards);
        if (number < pairs) {
            const auto next = pairOf(game, static_cast<std::int16_t>(number + 1), cards);
            pick(game, pair[0]);
            pick(game, next[0]);
            game.Timer1_Timer();
        }
        pick(game, pair[0]);
        pick(game, pair[1]);
        game.Timer1_Timer();
    }
}

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "logic_bench: %s\n", what);
        std::exit(1);
    }
}

} // namespace

int main() {
    QuietRuntime runtime;
    game::Game game(runtime, runtime);
    game.Form_Load();

    CALLGRIND_TOGGLE_COLLECT;
    game.twin20_Click();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("deal-20");
    check(game.twin20active != kFalse && runtime.cardExists(20) && !runtime.cardExists(21),
          "the 20-card deal left no 20-card board");

    CALLGRIND_TOGGLE_COLLECT;
    game.twin36_Click();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("deal-36");
    check(game.twin36active != kFalse && game.twin20active == kFalse && runtime.cardExists(36),
          "the 36-card deal left no 36-card board");

    CALLGRIND_TOGGLE_COLLECT;
    playWholeGame(game, 36);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("game-36");
    check(game.twin36active == kFalse && runtime.timerEnabled == kFalse && !runtime.cardExists(1),
          "the scripted game did not end");
    check(game.clickcount == 70, "the scripted game took an unexpected number of picks");

    std::printf("logic_bench: dealt 20, dealt 36, played 36 in %d picks and %d seconds\n",
                game.clickcount, game.elapsedseconds);
    return 0;
}
