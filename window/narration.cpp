// What a screen reader is told about the board, from the service calls that change it.
#include "window/narration.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace window {

using platform::Control;
using platform::ControlKind;
using platform::kFalse;
using platform::Twips;

namespace {

// Places are whole twips; a card's left and top are compared as such.
long whole(Twips twips) {
    // Rounding to the nearest whole number lets cards share a row despite small fractions: tops of
    // 1319.6 and 1320.2 both become 1320.
    return std::lround(twips);
}

// Counts the entries below the value, which is its 0-based rank when the list is sorted and free
// of duplicates: 1320 in {120, 1320, 2520} gives 1.
int rankOf(const std::vector<long>& sorted, long value) {
    return static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin());
}

} // namespace

void Narration::captionSet(Control control, std::string_view caption) {
    if (control.kind == ControlKind::CompleteLabel) {
        // Only a changed message is told again; setting the same text twice leaves completeTold_
        // alone.
        if (caption != completeCaption_) {
            completeCaption_ = caption;
            completeTold_ = false;
        }
        return;
    }
    if (!isCard(control)) {
        return;
    }
    Card& card = slot(control.index);
    // An empty caption is stored but adds no phrase, so turning a card face down is silent.
    card.caption = caption;
    if (!caption.empty()) {
        // A card turned up: its number is heard as soon as it shows.
        said_.push_back(card.caption);
    }
}

// Queues the verdict behind the numbers already waiting. The same card picked twice gets its own
// sentence without numbers, since both would be equal and sound like a pair.
void Narration::judged(const game::Judgement& judgement) {
    const std::string first = std::to_string(judgement.firstnumber);
    const std::string second = std::to_string(judgement.secondnumber);
    switch (judgement.verdict) {
    case game::Verdict::Pair:
        said_.push_back("Pair, " + first + " and " + second);
        return;
    case game::Verdict::NoPair:
        said_.push_back("No pair, " + first + " and " + second);
        return;
    case game::Verdict::SameCard:
        said_.push_back("No pair, the same card twice");
        return;
    }
}

void Narration::visibleSet(Control control, platform::Boolean visible) {
    const bool shown = visible != kFalse;
    if (control.kind == ControlKind::CompleteLabel) {
        // A real change of visibility re-arms the message, so hiding it and showing it again has
        // it told once more.
        if (shown != completeShown_) {
            completeShown_ = shown;
            completeTold_ = false;
        }
        return;
    }
    if (!isCard(control)) {
        return;
    }
    // Hiding a card leaves its exists flag and position, so it still counts towards rows and
    // columns.
    slot(control.index).shown = shown;
}

void Narration::leftSet(Control control, Twips left) {
    if (isCard(control)) {
        slot(control.index).left = whole(left);
        slot(control.index).hasLeft = true;
    }
}

void Narration::topSet(Control control, Twips top) {
    if (isCard(control)) {
        slot(control.index).top = whole(top);
        slot(control.index).hasTop = true;
    }
}

void Narration::cardCreated(std::int16_t index) {
    if (index >= 1 && index <= kLast) {
        // Starting from an empty slot drops the caption and position of an earlier card with this
        // index; the new one has no place until both left and top are set.
        slot(index) = Card{};
        slot(index).exists = true;
        // A card is made visible by the runtime's template until told otherwise.
        slot(index).shown = true;
    }
}

void Narration::cardDestroyed(std::int16_t index) {
    if (index >= 1 && index <= kLast) {
        slot(index) = Card{};
    }
}

// Queues the message once it is both visible and not empty, whichever came first. Because take()
// calls this last, the message follows a verdict queued for the same telling.
void Narration::settleCompletion() {
    if (completeShown_ && !completeCaption_.empty() && !completeTold_) {
        said_.push_back(completeCaption_);
        completeTold_ = true;
    }
}

std::vector<std::string> Narration::take() {
    settleCompletion();
    std::vector<std::string> said;
    // The swap leaves said_ empty, so each phrase is handed out once.
    said.swap(said_);
    return said;
}

bool Narration::pending() const {
    // Repeats the test of settleCompletion without queuing anything, so that asking does not
    // change the state.
    return !said_.empty() || (completeShown_ && !completeCaption_.empty() && !completeTold_);
}

bool Narration::placed(std::int16_t index) const {
    if (index < 1 || index > kLast) {
        return false;
    }
    const Card& card = slot(index);
    return card.exists && card.hasLeft && card.hasTop;
}

bool Narration::shows(std::int16_t index) const {
    return placed(index) && slot(index).shown;
}

std::vector<long> Narration::rowTops() const {
    std::vector<long> tops;
    for (std::int16_t i = 1; i <= kLast; ++i) {
        if (placed(i)) {
            tops.push_back(slot(i).top);
        }
    }
    std::sort(tops.begin(), tops.end());
    // unique removes only neighbouring equals, so the sort must come first: 120, 1320, 120 becomes
    // 120, 1320.
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    return tops;
}

std::vector<long> Narration::columnLefts() const {
    std::vector<long> lefts;
    for (std::int16_t i = 1; i <= kLast; ++i) {
        if (placed(i)) {
            lefts.push_back(slot(i).left);
        }
    }
    std::sort(lefts.begin(), lefts.end());
    lefts.erase(std::unique(lefts.begin(), lefts.end()), lefts.end());
    return lefts;
}

std::vector<std::int16_t> Narration::readingOrder() const {
    std::vector<std::int16_t> order;
    for (std::int16_t i = 1; i <= kLast; ++i) {
        if (placed(i)) {
            order.push_back(i);
        }
    }
    // Compares tops first and lefts only within a row, so a card at top 120, left 1320 comes
    // before one at top 1320, left 120.
    std::sort(order.begin(), order.end(), [&](std::int16_t a, std::int16_t b) {
        const Card& first = slot(a);
        const Card& second = slot(b);
        return first.top != second.top ? first.top < second.top : first.left < second.left;
    });
    return order;
}

// Ranks the card's top and left among the distinct ones in use. On a full board of four columns,
// the card in row 2, column 3 has order 7.
std::optional<Narration::Place> Narration::place(std::int16_t index) const {
    if (!placed(index)) {
        return std::nullopt;
    }
    const std::vector<long> tops = rowTops();
    const std::vector<long> lefts = columnLefts();
    const std::vector<std::int16_t> order = readingOrder();
    const auto at = std::find(order.begin(), order.end(), index);
    return Place{rankOf(tops, slot(index).top) + 1,
                 rankOf(lefts, slot(index).left) + 1,
                 static_cast<int>(tops.size()),
                 static_cast<int>(lefts.size()),
                 static_cast<int>(std::distance(order.begin(), at)) + 1,
                 static_cast<int>(order.size())};
}

std::string Narration::placeText(std::int16_t index) const {
    const std::optional<Place> where = place(index);
    if (!where) {
        return {};
    }
    return "row " + std::to_string(where->row) + ", column " + std::to_string(where->column);
}

std::int16_t Narration::firstCard() const {
    for (const std::int16_t index : readingOrder()) {
        if (shows(index)) {
            return index;
        }
    }
    return 0;
}

// Goes once round the reading order, wrapping at the end, and returns the first card that shows.
// The starting card is tried last, so it is returned when it alone shows; 0 means that none does.
std::int16_t Narration::nextCard(std::int16_t index, bool backwards) const {
    std::vector<std::int16_t> order = readingOrder();
    if (backwards) {
        std::reverse(order.begin(), order.end());
    }
    const auto at = std::find(order.begin(), order.end(), index);
    // From no card of the board, the first in this direction: the round starts before it.
    const std::size_t start = at == order.end()
                                  ? order.size() - 1
                                  : static_cast<std::size_t>(std::distance(order.begin(), at));
    for (std::size_t step = 1; step <= order.size(); ++step) {
        // With four cards and a start at position 3, the first step gives (3 + 1) % 4 = 0, the
        // first card. An empty order never enters the loop, so the remainder is never taken by
        // zero.
        const std::int16_t candidate = order[(start + step) % order.size()];
        if (shows(candidate)) {
            return candidate;
        }
    }
    return 0;
}

// The order of the tests matters: an empty board wins over a deal, and a deal moves the focus even
// from a card that still shows.
std::optional<Control> Narration::focusAfter(std::optional<platform::FocusStart> start,
                                             bool dealt) const {
    if (!start) {
        return std::nullopt;
    }
    const std::int16_t first = firstCard();
    if (first == 0) {
        // The cleared board leaves the message as the one thing to read.
        return platform::lblcompletemsg;
    }
    if (dealt || (start->card == 0 && start->onWindow)) {
        return Control{ControlKind::Card, first};
    }
    if (start->card != 0 && !shows(start->card)) {
        // nextCard cannot return 0 here, because firstCard has already found a card that shows.
        return Control{ControlKind::Card, nextCard(start->card)};
    }
    return std::nullopt;
}

// Walks the grid in a straight line, skipping gaps and hidden cards, and stops at the edge with 0
// instead of wrapping as nextCard does. Two zero steps are refused, as the walk would never leave
// its cell.
std::int16_t Narration::neighbour(std::int16_t index, int rowStep, int columnStep) const {
    const std::optional<Place> from = place(index);
    if (!from || (rowStep == 0 && columnStep == 0)) {
        return 0;
    }
    const std::vector<long> tops = rowTops();
    const std::vector<long> lefts = columnLefts();
    // Places are 1-based and the lists 0-based: from column 2 with a step of 1, the first column
    // looked at is 2 - 1 + 1 = 2, the third one.
    int row = from->row - 1 + rowStep;
    int column = from->column - 1 + columnStep;
    while (row >= 0 && row < from->rows && column >= 0 && column < from->columns) {
        for (std::int16_t i = 1; i <= kLast; ++i) {
            if (shows(i) && slot(i).top == tops[static_cast<std::size_t>(row)] &&
                slot(i).left == lefts[static_cast<std::size_t>(column)]) {
                return i;
            }
        }
        row += rowStep;
        column += columnStep;
    }
    return 0;
}

} // namespace window
