// What a runtime does for the narrated layer of the window (window/narratedruntime.h), which
// decides what a screen reader is told and where the keyboard focus goes; and the map of the board
// that the layer lends a runtime for the keys it handles itself and a screen reader's questions.
#pragma once

#include "platform/runtime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The cards' places, reading order, rows and columns, as the layer above the runtime keeps them.
class BoardMap {
public:
    // "row 2, column 3"; empty for a card that is not placed.
    virtual std::string placeText(std::int16_t index) const = 0;
    // The next card that shows after `index` in reading order (the one before it, `backwards`),
    // wrapping round; from a card that is not on the board, the first (the last); 0 when none
    // shows.
    virtual std::int16_t nextCard(std::int16_t index, bool backwards = false) const = 0;
    // The nearest card that shows from `index` in steps of whole rows and columns (one of the
    // steps is -1 or 1, the other 0); 0 at the edge of the board.
    virtual std::int16_t neighbour(std::int16_t index, int rowStep, int columnStep) const = 0;

protected:
    BoardMap() = default;
    BoardMap(const BoardMap&) = default;
    BoardMap& operator=(const BoardMap&) = default;
    ~BoardMap() = default;
};

// Where the focus rule starts from as a handler returns.
struct FocusStart {
    // The card that the focus moves on from when that card has left the board; 0 for none.
    std::int16_t card = 0;
    // The focus is on the window itself (no control): it goes to the board's first card.
    bool onWindow = false;
};

// What the layer has to tell at one moment: before the judgement pause, or as a handler returns.
struct Telling {
    struct Place {
        std::int16_t index;
        int order; // in reading order, 1..count
        std::string text;
    };

    std::vector<std::string> phrases; // oldest first
    std::vector<Place> places;        // every card's place, in reading order, after a deal
    std::optional<Control> focus;     // a card that shows or the completion message
    bool afterClick = false;          // the handler was a card's click
};

class Voice {
public:
    // The map that the runtime's keys and a screen reader's questions go by; given once, by a
    // layer that outlives the runtime's use of it.
    virtual void useBoard(const BoardMap& board) = 0;
    // Says the phrases, gives the cards their places where the toolkit shows them, and moves the
    // keyboard focus, in the order and at the moment that suit the toolkit. The completion
    // message takes the focus only from the program, never from Tab or a click.
    virtual void tell(const Telling& telling) = 0;
    // Where the focus rule starts from once the handler of a click on `clickedCard` (0 for
    // another event) has returned; nothing where the focus is to be left as it is. The clicked
    // card, unless the toolkit knows better.
    virtual std::optional<FocusStart> focusStart(std::int16_t clickedCard) {
        return FocusStart{clickedCard, false};
    }

protected:
    Voice() = default;
    Voice(const Voice&) = default;
    Voice& operator=(const Voice&) = default;
    ~Voice() = default;
};

} // namespace platform
