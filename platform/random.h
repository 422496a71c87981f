// The pseudo-random generator of the game, re-seeded from the system timer.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace platform {

class RandomGenerator {
public:
    // Seeded from the system clock.
    RandomGenerator() { reseed(); }
    // Seeded from `ticks`, the system timer as a runtime reads it (any unit).
    explicit RandomGenerator(std::uint64_t ticks) { reseed(ticks); }

    // Uniform in [0, 1): the top 24 bits of a word, which a float holds exactly.
    float next() { return static_cast<float>(generator_() >> 8) * 0x1p-24F; }

    // Seeds from the system clock and from the generator's own state.
    void reseed() {
        reseed(static_cast<std::uint64_t>(
            std::chrono::system_clock::now().time_since_epoch().count()));
    }

    // Seeds from `ticks` and from the generator's own state, so that two re-seeds within one
    // tick of the timer still lead to different numbers. The words are mixed into one seed word
    // (the SplitMix64 finaliser), which is cheap enough to do for every card. (The web page
    // reads its own clock: the C++ library's system clock brings its failure's exception and
    // message formatting with it, a sixth of the page's WebAssembly.)
    void reseed(std::uint64_t ticks) {
        const auto first = static_cast<std::uint64_t>(generator_());
        const auto second = static_cast<std::uint64_t>(generator_());
        std::uint64_t mixed = ticks ^ (first << 32 | second);
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58'476D'1CE4'E5B9ULL;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D0'49BB'1331'11EBULL;
        mixed ^= mixed >> 31;
        generator_.seed(static_cast<std::uint32_t>(mixed ^ (mixed >> 32)));
    }

private:
    std::mt19937 generator_;
};

} // namespace platform
