// The narrated layer around the toolkit's runtime services.
#include "window/narrated.h"

#include <utility>

namespace window {

using platform::Control;

// The voice is given this object's own narration as its board, so what it reads is the record that
// the calls below keep up to date. Both services are held by reference and are not owned here.
Narrated::Narrated(platform::Runtime& runtime, platform::Voice& voice)
    : runtime_(runtime), voice_(voice) {
    voice_.useBoard(narration_);
}

// Gathers everything one handler left to say into a single telling: phrases first, then the places
// after a deal, then the focus. The voice is called even when all of these are empty.
void Narrated::handlerReturned(std::int16_t clickedCard,
                               const std::optional<game::Judgement>& judgement) {
    // The verdict must be queued before take() empties the queue, or it would wait for the next
    // telling.
    if (judgement) {
        narration_.judged(*judgement);
    }
    platform::Telling telling;
    telling.phrases = narration_.take();
    // Reads and clears the flag in one step, so a deal's places go out once, however many cards
    // createCard made.
    const bool dealt = std::exchange(dealt_, false);
    if (dealt) {
        // A deal gives every card its place, for a screen reader and for Tab.
        for (const std::int16_t index : narration_.readingOrder()) {
            if (runtime_.cardExists(index)) {
                // readingOrder lists only cards that have a place, so place(index) holds a value
                // here.
                telling.places.push_back(
                    {index, narration_.place(index)->order, narration_.placeText(index)});
            }
        }
    }
    telling.focus = narration_.focusAfter(voice_.focusStart(clickedCard), dealt);
    telling.afterClick = clickedCard != 0;
    voice_.tell(telling);
}

// --- the calls that change the board ---------------------------------------------------------

void Narrated::createCard(std::int16_t index) {
    runtime_.createCard(index);
    narration_.cardCreated(index);
    dealt_ = true;
}

void Narrated::destroyCard(std::int16_t index) {
    runtime_.destroyCard(index);
    narration_.cardDestroyed(index);
}

void Narrated::setVisible(Control control, platform::Boolean visible) {
    // The toolkit changes first and the narration second, as in the other calls of this group, so
    // the record follows what was asked of the screen.
    runtime_.setVisible(control, visible);
    narration_.visibleSet(control, visible);
}

void Narrated::setCaption(Control control, const std::string& caption) {
    runtime_.setCaption(control, caption);
    narration_.captionSet(control, caption);
}

void Narrated::setLeft(Control control, platform::Twips left) {
    runtime_.setLeft(control, left);
    narration_.leftSet(control, left);
}

void Narrated::setTop(Control control, platform::Twips top) {
    runtime_.setTop(control, top);
    narration_.topSet(control, top);
}

void Narrated::startPause(std::int32_t milliseconds) {
    // The screen reader hears the second card's number as the pause starts, while it shows.
    if (narration_.pending()) {
        platform::Telling telling;
        // Taking the phrases now keeps handlerReturned from saying them again; places and focus
        // are left to that call.
        telling.phrases = narration_.take();
        voice_.tell(telling);
    }
    runtime_.startPause(milliseconds);
}

// --- the rest, as the toolkit does it --------------------------------------------------------

Control Narrated::card(std::int16_t index) {
    return runtime_.card(index);
}

bool Narrated::cardExists(std::int16_t index) const {
    return runtime_.cardExists(index);
}

platform::Boolean Narrated::visible(Control control) {
    return runtime_.visible(control);
}

std::string Narrated::caption(Control control) {
    return runtime_.caption(control);
}

void Narrated::setBackColor(Control control, platform::Colour colour) {
    // Colours and sizes go to the toolkit alone, because the narration works from captions,
    // visibility, left and top.
    runtime_.setBackColor(control, colour);
}

void Narrated::setWidth(Control control, platform::Twips width) {
    runtime_.setWidth(control, width);
}

void Narrated::setHeight(Control control, platform::Twips height) {
    runtime_.setHeight(control, height);
}

void Narrated::setTimerEnabled(platform::Boolean enabled) {
    runtime_.setTimerEnabled(enabled);
}

bool Narrated::isTimerEnabled() const {
    return runtime_.isTimerEnabled();
}

void Narrated::tickHandled(bool newSecond) {
    runtime_.tickHandled(newSecond);
}

void Narrated::unloadWindow() {
    runtime_.unloadWindow();
}

void Narrated::messageBox(const std::string& text) {
    runtime_.messageBox(text);
}

} // namespace window
