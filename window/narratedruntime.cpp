// The narrated layer around the toolkit's runtime services.
#include "window/narratedruntime.h"

#include <utility>

namespace window {

using platform::Control;

// Passes narration_ to the voice as the board to read. It is a member of this layer, so the voice
// can use it only as long as the layer lives.
NarratedRuntime::NarratedRuntime(platform::Runtime& runtime, platform::Voice& voice)
    : runtime_(runtime), voice_(voice) {
    voice_.useBoard(narration_);
}

// Ends the work of one handler. The service calls made during it have already filled the
// narration, so this adds the verdict, empties the queue and works out the focus from the board as
// it now stands.
void NarratedRuntime::handlerReturned(std::int16_t clickedCard,
                                      const std::optional<game::Judgement>& judgement) {
    if (judgement) {
        narration_.judged(*judgement);
    }
    platform::Telling telling;
    // If the pause has already taken the number "3", a failed pick leaves just "No pair, 7 and 3"
    // to be said here.
    telling.phrases = narration_.take();
    // The flag falls back to false here, so a later handler that makes no cards sends no places
    // and does not pull the focus to the first card.
    const bool dealt = std::exchange(dealt_, false);
    if (dealt) {
        // A deal gives every card its place, for a screen reader and for Tab.
        for (const std::int16_t index : narration_.readingOrder()) {
            if (runtime_.cardExists(index)) {
                // The dereference relies on readingOrder returning placed cards only; for another
                // card place() would be empty.
                telling.places.push_back(
                    {index, narration_.place(index)->order, narration_.placeText(index)});
            }
        }
    }
    // The voice names where the focus starts and the narration decides where it goes; an empty
    // result leaves it where it is.
    telling.focus = narration_.focusAfter(voice_.focusStart(clickedCard), dealt);
    telling.afterClick = clickedCard != 0;
    voice_.tell(telling);
}

// --- the calls that change the board ---------------------------------------------------------

void NarratedRuntime::createCard(std::int16_t index) {
    runtime_.createCard(index);
    narration_.cardCreated(index);
    // Each card made sets the same flag, so a whole deal counts as one when the handler returns.
    dealt_ = true;
}

void NarratedRuntime::destroyCard(std::int16_t index) {
    runtime_.destroyCard(index);
    narration_.cardDestroyed(index);
}

void NarratedRuntime::setVisible(Control control, platform::Boolean visible) {
    runtime_.setVisible(control, visible);
    narration_.visibleSet(control, visible);
}

void NarratedRuntime::setCaption(Control control, const std::string& caption) {
    runtime_.setCaption(control, caption);
    narration_.captionSet(control, caption);
}

void NarratedRuntime::setLeft(Control control, platform::Twips left) {
    runtime_.setLeft(control, left);
    narration_.leftSet(control, left);
}

void NarratedRuntime::setTop(Control control, platform::Twips top) {
    runtime_.setTop(control, top);
    narration_.topSet(control, top);
}

void NarratedRuntime::startPause(std::int32_t milliseconds) {
    // The screen reader hears the second card's number as the pause starts, while it shows.
    if (narration_.pending()) {
        platform::Telling telling;
        // This must come before the pause starts, and it empties the queue, so the number is not
        // repeated when the handler returns.
        telling.phrases = narration_.take();
        voice_.tell(telling);
    }
    runtime_.startPause(milliseconds);
}

// --- the rest, as the toolkit does it --------------------------------------------------------

Control NarratedRuntime::card(std::int16_t index) {
    return runtime_.card(index);
}

bool NarratedRuntime::cardExists(std::int16_t index) const {
    return runtime_.cardExists(index);
}

platform::Boolean NarratedRuntime::visible(Control control) {
    return runtime_.visible(control);
}

std::string NarratedRuntime::caption(Control control) {
    return runtime_.caption(control);
}

void NarratedRuntime::setBackColor(Control control, platform::Colour colour) {
    runtime_.setBackColor(control, colour);
}

void NarratedRuntime::setWidth(Control control, platform::Twips width) {
    // Width and height are not recorded: rows and columns are worked out from left and top alone.
    runtime_.setWidth(control, width);
}

void NarratedRuntime::setHeight(Control control, platform::Twips height) {
    runtime_.setHeight(control, height);
}

void NarratedRuntime::setTimerEnabled(platform::Boolean enabled) {
    runtime_.setTimerEnabled(enabled);
}

bool NarratedRuntime::isTimerEnabled() const {
    return runtime_.isTimerEnabled();
}

void NarratedRuntime::tickHandled(bool newSecond) {
    runtime_.tickHandled(newSecond);
}

void NarratedRuntime::unloadWindow() {
    runtime_.unloadWindow();
}

void NarratedRuntime::messageBox(const std::string& text) {
    runtime_.messageBox(text);
}

} // namespace window
