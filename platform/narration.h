// What a screen reader is told about the board, worked out from the same service calls that
// change the screen, so that no front end can show a change it does not also tell.
#pragma once

#include "platform/runtime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Narration {
public:
    // Fed by a runtime after each change it made to a control.
    void captionSet(Control control, std::string_view caption);
    void visibleSet(Control control, Boolean visible);
    void leftSet(Control control, Twips left);
    void topSet(Control control, Twips top);
    void cardCreated(std::int16_t index);
    void cardDestroyed(std::int16_t index);

    // What is waiting to be said, oldest first, and forgets it: a turned card's number ("7"),
    // a judgement ("Pair, 7 and 7", "No pair, 7 and 3" or "No pair, the same card twice"),
    // and the completion message as shown, once it is on screen. A front end takes it before
    // the judgement pause blocks, so that the second card's number is heard while it shows,
    // and when a handler returns.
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
    // "row 2, column 3"; empty for a card that is not placed.
    std::string placeText(std::int16_t index) const;

    // The first card of the board that shows, in reading order; 0 when none shows.
    std::int16_t firstCard() const;
    // The next card that shows after `index` in reading order, wrapping round; 0 when none.
    std::int16_t nextCard(std::int16_t index) const;
    // The nearest card that shows from `index` in steps of whole rows and columns (one of the
    // steps is -1 or 1, the other 0); 0 at the edge of the board.
    std::int16_t neighbour(std::int16_t index, int rowStep, int columnStep) const;

private:
    static constexpr std::int16_t kLast = 36;

    struct Card {
        bool exists = false;
        bool shown = false;
        bool hasLeft = false;
        bool hasTop = false;
        long left = 0;
        long top = 0;
        std::string caption;
    };
    struct Pick {
        std::int16_t index;
        std::string number;
    };

    static bool isCard(Control control) {
        return control.kind == ControlKind::Card && control.index >= 1 && control.index <= kLast;
    }
    Card& slot(std::int16_t index) { return cards_[static_cast<std::size_t>(index)]; }
    const Card& slot(std::int16_t index) const { return cards_[static_cast<std::size_t>(index)]; }
    bool placed(std::int16_t index) const;
    bool shows(std::int16_t index) const;
    // The placed cards in reading order.
    std::vector<std::int16_t> readingOrder() const;
    std::vector<long> rowTops() const;
    std::vector<long> columnLefts() const;
    bool isPicked(std::int16_t index) const;
    void forget(std::int16_t index);
    void settleCompletion();

    std::array<Card, kLast + 1> cards_{};
    std::vector<Pick> picks_; // cards turned up since the last judgement, in order
    std::vector<std::string> said_;
    bool completeShown_ = false;
    std::string completeCaption_;
    bool completeTold_ = false;
};

} // namespace platform
