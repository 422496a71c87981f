// The recording test double of the runtime services.
#include "fakeruntime.h"

#include "platform/colour.h"
#include "platform/fault.h"
#include "tests/support/controlname.h"

#include <functional>
#include <utility>

namespace testing_support {

using platform::Control;
using platform::ControlKind;

// The default member initialisers in the header set the starting state: no cards, the timer off,
// and the time of day at 12 * 3600 * 1000 ms, which is noon.
FakeRuntime::FakeRuntime() = default;

// Counts the call, then throws if that call number is armed. The services that use it call it
// before anything else, so an injected failure is still counted but leaves the control states and
// the log as they were.
void FakeRuntime::enter(const std::string& operation) {
    const int count = ++calls_[operation];
    const auto armed = failAt_.find(operation);
    if (armed != failAt_.end() && armed->second == count) {
        // Disarmed before the throw, so the failure happens once and a retry of the same operation
        // goes through.
        failAt_.erase(armed);
        throw platform::Fault("Injected failure of " + operation);
    }
}

void FakeRuntime::failAt(const std::string& operation, int nth) {
    // Turns the relative `nth` into an absolute call number: after 3 calls, `nth` = 2 stores 5,
    // and the fifth call fails. Arming the same operation again replaces the earlier request.
    failAt_[operation] = calls(operation) + nth;
}

int FakeRuntime::calls(const std::string& operation) const {
    const auto found = calls_.find(operation);
    return found == calls_.end() ? 0 : found->second;
}

std::string FakeRuntime::name(Control control) {
    return controlName(control);
}

ControlState& FakeRuntime::state(Control control) {
    switch (control.kind) {
    case ControlKind::Window:
        return window;
    case ControlKind::PictureBox:
        return picture;
    case ControlKind::CompleteLabel:
        return completeLabel;
    case ControlKind::SecondsLabel:
        return secondsLabel;
    case ControlKind::Card:
        break;
    }
    // Only cards reach this lookup. The reference returned stays valid while other cards come and
    // go, but not once this card is erased.
    const auto found = cards.find(control.index);
    if (found == cards.end()) {
        throw platform::Fault("Card " + std::to_string(control.index) + " does not exist");
    }
    return found->second;
}

void FakeRuntime::setTimeOfDay(int hours, int minutes, int seconds, int milliseconds) {
    // 12:30:05.250 becomes 45,005 seconds * 1000 + 250 = 45,005,250. The day number stays as it
    // is.
    clock.millisecond = ((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
}

void FakeRuntime::advance(std::int32_t milliseconds) {
    constexpr std::int32_t day = platform::kSecondsPerDay * 1000;
    // Added in 64 bits because a long step could overflow 32. From 23:59:59.500, a step of 1000 ms
    // gives 86,400,500: one day is carried and 500 ms remain. The sum must not be negative, since
    // division and remainder truncate toward zero.
    const std::int64_t total = static_cast<std::int64_t>(clock.millisecond) + milliseconds;
    clock.day += static_cast<std::int32_t>(total / day);
    clock.millisecond = static_cast<std::int32_t>(total % day);
    steady += milliseconds;
}

Control FakeRuntime::card(std::int16_t index) {
    enter("card");
    const Control control{ControlKind::Card, index};
    state(control); // faults when the card does not exist
    return control;
}

bool FakeRuntime::cardExists(std::int16_t index) const {
    return cards.contains(index);
}

void FakeRuntime::createCard(std::int16_t index) {
    enter("createCard");
    // Index 0 is refused because it belongs to the template. Refusing a duplicate keeps an
    // existing card's state from being overwritten.
    if (index < 1 || index > 36 || cards.contains(index)) {
        throw platform::Fault("Card " + std::to_string(index) + " cannot be created");
    }
    // A copy, so later changes to the template do not reach cards that already exist.
    cards[index] = cardTemplate;
    created.push_back(index);
    log.push_back("create " + std::to_string(index));
}

void FakeRuntime::destroyCard(std::int16_t index) {
    enter("destroyCard");
    state(Control{ControlKind::Card, index}); // faults when the card does not exist
    // `created` keeps the index, so it remains a history of creations and not a list of living
    // cards.
    cards.erase(index);
    log.push_back("destroy " + std::to_string(index));
}

void FakeRuntime::setVisible(Control control, platform::Boolean visible) {
    enter("setVisible");
    // Any non-zero value shows the control, and reads back as True.
    state(control).visible = visible != platform::kFalse ? platform::kTrue : platform::kFalse;
    // Logs the value as it was passed, not the normalised one that is stored.
    log.push_back(name(control) + ".Visible = " + std::to_string(visible));
}

platform::Boolean FakeRuntime::visible(Control control) {
    enter("visible");
    return state(control).visible;
}

void FakeRuntime::setCaption(Control control, const std::string& caption) {
    enter("setCaption");
    state(control).caption = caption;
    log.push_back(name(control) + ".Caption = \"" + caption + "\"");
}

std::string FakeRuntime::caption(Control control) {
    enter("caption");
    return state(control).caption;
}

void FakeRuntime::setBackColor(Control control, platform::Colour colour) {
    enter("setBackColor");
    ControlState& target = state(control);
    // Runs before the assignment, so a fault keeps the old colour and writes no log line.
    platform::decodeColour(colour); // a word that names no colour is a fault, as on the screen
    target.backColor = colour;
    log.push_back(name(control) + ".BackColor = " + std::to_string(colour));
}

void FakeRuntime::setLeft(Control control, platform::Twips left) {
    enter("setLeft");
    // Position and size changes go into the state only; none of the four setters adds a log line.
    state(control).left = left;
}

void FakeRuntime::setTop(Control control, platform::Twips top) {
    enter("setTop");
    state(control).top = top;
}

void FakeRuntime::setWidth(Control control, platform::Twips width) {
    enter("setWidth");
    state(control).width = width;
}

void FakeRuntime::setHeight(Control control, platform::Twips height) {
    enter("setHeight");
    state(control).height = height;
}

void FakeRuntime::setTimerEnabled(platform::Boolean enabled) {
    enter("setTimerEnabled");
    timerEnabled = enabled;
    log.push_back("Timer1.Enabled = " + std::to_string(enabled));
}

void FakeRuntime::unloadWindow() {
    enter("unloadWindow");
    unloaded = true;
    log.push_back("unload");
}

void FakeRuntime::messageBox(const std::string& text) {
    enter("messageBox");
    messages.push_back(text);
    log.push_back("box \"" + text + "\"");
    // The box is recorded first, so the handler already finds it in `messages` and `log`. An empty
    // std::function would throw if called.
    if (onMessageBox) {
        onMessageBox();
    }
}

void FakeRuntime::startPause(std::int32_t milliseconds) {
    enter("startPause");
    pauses.push_back(milliseconds);
    // Captions are copied now because the cards may be changed or destroyed after the pause.
    std::map<std::int16_t, std::string> captions;
    for (const auto& [index, card] : cards) {
        captions[index] = card.caption;
    }
    captionsDuringPause.push_back(captions);
    log.push_back("pause " + std::to_string(milliseconds));
    pauseRunning = true;
}

bool FakeRuntime::endPause() {
    if (!pauseRunning) {
        return false;
    }
    pauseRunning = false;
    // Uses the length of the latest pause started. The flag is already cleared, so a second call
    // returns false and moves no time.
    advance(pauses.back());
    return true;
}

void FakeRuntime::tickHandled(bool newSecond) {
    enter("tickHandled");
    ticksHandled.push_back(newSecond);
}

float FakeRuntime::nextRandom() {
    enter("nextRandom");
    // Scripted values go out in order, each once, and without a range check.
    if (!randoms.empty()) {
        const float value = randoms.front();
        randoms.pop_front();
        return value;
    }
    // splitmix64, reduced to the 24 bits that a float in [0, 1) holds exactly
    generator_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = generator_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The shift keeps the top 24 bits, so the largest result is 16,777,215 / 16,777,216, just
    // below 1.
    return static_cast<float>(z >> 40) * 0x1p-24F;
}

void FakeRuntime::reseed() {
    enter("reseed");
    // Only counted: the generator's state is untouched, so the number sequence carries on
    // unchanged.
    ++reseeds;
}

platform::DateTime FakeRuntime::now() {
    enter("now");
    return clock;
}

std::int64_t FakeRuntime::steadyMilliseconds() {
    enter("steadyMilliseconds");
    return steady;
}

std::string FakeRuntime::formatTime(platform::DateTime time, std::string_view pattern) {
    enter("formatTime");
    // The qualified name runs the base class's own conversion; an unqualified call would come back
    // here without end. The conversions below do the same.
    return Services::formatTime(time, pattern);
}

platform::DateTime FakeRuntime::textToTime(std::string_view text) {
    enter("textToTime");
    return Services::textToTime(text);
}

std::string FakeRuntime::timeToText(platform::DateTime time) {
    enter("timeToText");
    return Services::timeToText(time);
}

std::string FakeRuntime::integerToText(std::int32_t value) {
    enter("integerToText");
    return Services::integerToText(value);
}

std::int16_t FakeRuntime::textToInteger(std::string_view text) {
    enter("textToInteger");
    return Services::textToInteger(text);
}

} // namespace testing_support
