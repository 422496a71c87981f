// A game on the recording double, loaded as the window loads it, with the two board sizes.
#pragma once

#include "fakeruntime.h"
#include "game/game.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Board {
    const char* name;
    void (game::Game::*deal)();
    std::int16_t cards;
    std::int16_t rowLength;
};

inline const Board kTwenty{"20 Twins", &game::Game::twin20_Click, 20, 5};
inline const Board kThirtySix{"36 Twins", &game::Game::twin36_Click, 36, 6};
inline const Board kBoards[] = {kTwenty, kThirtySix};

// A card click as the window runs it: for a second pick, the judgement once the pause is over.
inline void clickAndJudge(game::Game& game, FakeRuntime& rt, std::int16_t index) {
    game.cmdnumber_Click(index);
    if (game.judgementPending() && rt.endPause()) {
        game.judgement();
    }
}

struct Clock {
    int hours, minutes, seconds, milliseconds;
};

struct GameFixture {
    FakeRuntime rt;
    game::Game game{rt, rt};

    GameFixture() { game.Form_Load(); }
    explicit GameFixture(const Board& board) : GameFixture() { deal(board); }

    void deal(const Board& board) { (game.*board.deal)(); }
    // A click, and for a second pick its judgement once the pause is over.
    void click(int index) { clickAndJudge(game, rt, static_cast<std::int16_t>(index)); }
    void click(const std::vector<std::int16_t>& indices) {
        for (const std::int16_t index : indices) {
            click(index);
        }
    }
    // Sets the time of day alone, as when the computer's clock is changed.
    void setClock(const Clock& t) {
        rt.setTimeOfDay(t.hours, t.minutes, t.seconds, t.milliseconds);
    }
    // Lets real time pass until the time of day reads `t`, at most one day on.
    void passTo(const Clock& t) {
        constexpr std::int32_t day = platform::kSecondsPerDay * 1000;
        const std::int32_t target =
            ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 1000 + t.milliseconds;
        rt.advance(((target - rt.clock.millisecond) % day + day) % day);
    }
    // The log lines written since `mark()` was taken.
    std::size_t mark() const { return rt.log.size(); }
    std::vector<std::string> logSince(std::size_t mark) const {
        return {rt.log.begin() + static_cast<std::ptrdiff_t>(mark), rt.log.end()};
    }
};

} // namespace testing_support
