// What a screen reader is told about the board and where the keyboard goes on it, worked out
// from the same service calls that change the screen, so that no front end can show a change it
// does not also tell. No toolkit.
#pragma once

#include "game/game.h"
#include "platform/runtime.h"
#include "platform/voice.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace window {

class Narration final : public platform::BoardMap {
public:
    // Fed after each change made to a control.
    void captionSet(platform::Control control, std::string_view caption);
    void visibleSet(platform::Control control, platform::Boolean visible);
    void leftSet(platform::Control control, platform::Twips left);
    void topSet(platform::Control control, platform::Twips top);
    void cardCreated(std::int16_t index);
    void cardDestroyed(std::int16_t index);
    // Fed by the event wiring with what the game's judgement found.
    void judged(const game::Judgement& judgement);

    // What is waiting to be said, oldest first, and forgets it: a turned card's number ("7"),
    // a judgement ("Pair, 7 and 7", "No pair, 7 and 3" or "No pair, the same card twice"),
    // and the completion message as shown, once it is on screen. It is taken as the judgement
    // pause starts, so that the second card's number is heard while it shows, and when a
    // handler returns.
    std::vector<std::string> take();
    bool pending() const;

    // Where a placed card lies on the current board, 1-based, among the rows and columns that
    // the board's cards occupy (cards that left as pairs keep their places).
    struct Place {
        int row;
        int column;
        int rows;
        int columns;
        int order; // in reading order, 1..count
        int count;

        friend bool operator==(const Place&, const Place&) = default;
    };
    std::optional<Place> place(std::int16_t index) const;
    // The placed cards in reading order: row by row from the top, each row from the left.
    std::vector<std::int16_t> readingOrder() const;
    std::string placeText(std::int16_t index) const override;

    // The first card of the board that shows, in reading order; 0 when none shows.
    std::int16_t firstCard() const;
    std::int16_t nextCard(std::int16_t index, bool backwards = false) const override;
    std::int16_t neighbour(std::int16_t index, int rowStep, int columnStep) const override;

    // Where the keyboard focus goes once a handler has returned, starting from `start` (none:
    // it stays): to the completion message when no card shows; after a deal (`dealt`: cards
    // were made since the last handler) to the first card; to the next card in reading order
    // when the card it starts from has left the board; from the window itself to the first
    // card. Nothing when it stays.
    std::optional<platform::Control> focusAfter(std::optional<platform::FocusStart> start,
                                                bool dealt) const;

private:
    static constexpr std::int16_t kLast = platform::kMaxCards;

    struct Card {
        bool exists = false;
        bool shown = false;
        bool hasLeft = false;
        bool hasTop = false;
        long left = 0;
        long top = 0;
        std::string caption;
    };

    static bool isCard(platform::Control control) {
        return control.kind == platform::ControlKind::Card && control.index >= 1 &&
               control.index <= kLast;
    }
    Card& slot(std::int16_t index) { return cards_[static_cast<std::size_t>(index)]; }
    const Card& slot(std::int16_t index) const { return cards_[static_cast<std::size_t>(index)]; }
    bool placed(std::int16_t index) const;
    bool shows(std::int16_t index) const;
    std::vector<long> rowTops() const;
    std::vector<long> columnLefts() const;
    void settleCompletion();

    std::array<Card, kLast + 1> cards_{};
    std::vector<std::string> said_;
    bool completeShown_ = false;
    std::string completeCaption_;
    bool completeTold_ = false;
};

} // namespace window
