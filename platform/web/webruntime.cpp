// The runtime services on the DOM of a web page; the page's script (dom.js) owns the elements.
#include "platform/web/webruntime.h"

#include "platform/colour.h"
#include "platform/fault.h"
#include "platform/twips.h"
#include "platform/web/pagenumbers.h"

#include <cmath>
#include <cstdlib>
#include <emscripten.h>
#include <memory>

// Each call returns 0 when the element it names is missing, which the services report as a
// fault. Elements go by their numbers (platform/web/pagenumbers.h): the window's client area,
// `pictureofwin`, the two labels, and card i at page::kCards + i.
// clang-format off
EM_JS(int, lumen_dom_create_card, (int index), { return LumenDom.createCard(index); });
EM_JS(int, lumen_dom_destroy_card, (int index), { return LumenDom.destroyCard(index); });
EM_JS(int, lumen_dom_set_visible, (int element, int shown), {
    return LumenDom.setVisible(element, shown !== 0);
});
EM_JS(int, lumen_dom_visible, (int element), { return LumenDom.visible(element); });
EM_JS(int, lumen_dom_set_caption, (int element, const char* text), {
    return LumenDom.setCaption(element, UTF8ToString(text));
});
EM_JS(char*, lumen_dom_caption, (int element), {
    const text = LumenDom.caption(element);
    return text === null ? 0 : allocateUTF8(text);
});
EM_JS(int, lumen_dom_set_colour, (int element, const char* css, int surface), {
    return LumenDom.setColour(element, UTF8ToString(css), surface);
});
EM_JS(int, lumen_dom_set_box, (int element, int edge, int pixels), {
    return LumenDom.setBox(element, edge, pixels);
});
EM_JS(void, lumen_dom_start_timer, (int delay, int start), {
    LumenDom.startTimer(delay, start);
});
EM_JS(void, lumen_dom_stop_timer, (), { LumenDom.stopTimer(); });
EM_JS(void, lumen_dom_unload, (), { LumenDom.unload(); });
EM_JS(double, lumen_dom_local_time, (), {
    const d = new Date();
    return Date.UTC(d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes(),
                    d.getSeconds(), d.getMilliseconds());
});
EM_JS(void, lumen_dom_message_box, (const char* text), {
    LumenDom.messageBox(UTF8ToString(text));
});
EM_JS(void, lumen_dom_start_pause, (int milliseconds), { LumenDom.startPause(milliseconds); });
EM_JS(void, lumen_dom_announce, (const char* text), { LumenDom.announce(UTF8ToString(text)); });
EM_JS(void, lumen_dom_focus, (int element), { LumenDom.focus(element); });
EM_JS(void, lumen_dom_set_place, (int element, int order, const char* text), {
    LumenDom.setPlace(element, order, UTF8ToString(text));
});
// clang-format on

namespace platform::web {

namespace {

// How far apart the page's two clocks may read: the time of day (Date) and the steady clock
// (performance.now()). Both count whole milliseconds in some engines, each with a jitter of its
// own (Firefox, whose time of day reads up to 3 ms ahead of its steady clock): a tick aimed just
// after a whole second of the steady clock could find the time of day a millisecond or two short
// of it, still in the second before. The timer takes the seconds to turn this much later.
constexpr int kClockSpreadMs = 3;

// Turns a zero status from the page into a Fault; what completes the sentence that begins "The
// page could not".
void check(int status, const char* what) {
    if (status == 0) {
        throw Fault(std::string("The page could not ") + what);
    }
}

} // namespace

// The two system colours are passed on as CSS keywords, so the browser supplies their actual
// shade; any other colour is written out by its decoded components.
std::string cssColour(Colour colour) {
    const DecodedColour decoded = decodeColour(colour);
    if (decoded.system == SystemColour::ButtonText) {
        return "ButtonText";
    }
    if (decoded.system == SystemColour::InactiveTitleText) {
        return "InactiveCaptionText";
    }
    return "rgb(" + std::to_string(decoded.rgb.red) + "," + std::to_string(decoded.rgb.green) +
           "," + std::to_string(decoded.rgb.blue) + ")";
}

WebRuntime::WebRuntime(int timerIntervalMs, const ContrastDesign& contrast)
    : ticks_(timerIntervalMs), random_(clockTicks()), contrast_(contrast) {}

// --- cards -----------------------------------------------------------------------------------

Control WebRuntime::card(std::int16_t index) {
    // Called for its check alone: the returned Control holds just the kind and the index, no
    // reference to the stored card.
    cards_.existing(index);
    return Control{ControlKind::Card, index};
}

bool WebRuntime::cardExists(std::int16_t index) const {
    return cards_.exists(index);
}

void WebRuntime::createCard(std::int16_t index) {
    cards_.checkNew(index);
    if (unloaded_) {
        throw Fault("The window has been unloaded");
    }
    // The page makes its element before the card is recorded, so a failure here leaves no entry in
    // cards_ for an element that was never made.
    check(lumen_dom_create_card(index), "create a card");
    cards_.put(index, true);
}

void WebRuntime::destroyCard(std::int16_t index) {
    cards_.take(index);
    check(lumen_dom_destroy_card(index), "remove a card");
}

// --- properties ------------------------------------------------------------------------------

int WebRuntime::element(Control control) const {
    if (unloaded_) {
        throw Fault("The window has been unloaded");
    }
    switch (control.kind) {
    case ControlKind::Window:
        return page::kClientArea;
    case ControlKind::PictureBox:
        return page::kPictureBox;
    case ControlKind::CompleteLabel:
        return page::kCompleteLabel;
    case ControlKind::SecondsLabel:
        return page::kSecondsLabel;
    case ControlKind::Card:
        break;
    }
    cards_.existing(control.index);
    return page::kCards + control.index;
}

void WebRuntime::setVisible(Control control, Boolean visible) {
    check(lumen_dom_set_visible(element(control), visible != kFalse ? 1 : 0), "show or hide");
}

Boolean WebRuntime::visible(Control control) {
    const int shown = lumen_dom_visible(element(control));
    // Here a missing element is reported by a negative number, since 0 is the valid answer for a
    // hidden control.
    check(shown >= 0 ? 1 : 0, "read whether a control is shown");
    return shown != 0 ? kTrue : kFalse;
}

void WebRuntime::setCaption(Control control, const std::string& caption) {
    check(lumen_dom_set_caption(element(control), caption.c_str()), "set a caption");
}

std::string WebRuntime::caption(Control control) {
    // The page allocated this text, so the pointer releases it with free, also when the check
    // below throws.
    const std::unique_ptr<char, decltype(&std::free)> text(lumen_dom_caption(element(control)),
                                                           &std::free);
    check(text != nullptr ? 1 : 0, "read a caption");
    return text.get();
}

void WebRuntime::setBackColor(Control control, Colour colour) {
    const int target = element(control);
    const Surface surface = surfaceOf(control.kind, colour, contrast_);
    check(lumen_dom_set_colour(target, cssColour(colour).c_str(), static_cast<int>(surface)),
          "set a colour");
}

void WebRuntime::setBox(Control control, page::BoxEdge edge, Twips twips) {
    if (!std::isfinite(twips)) {
        throw Fault("Invalid position or size");
    }
    check(lumen_dom_set_box(element(control), static_cast<int>(edge), twipsToPixels(twips)),
          "place a control");
}

void WebRuntime::setLeft(Control control, Twips left) {
    setBox(control, page::BoxEdge::Left, left);
}

void WebRuntime::setTop(Control control, Twips top) {
    setBox(control, page::BoxEdge::Top, top);
}

void WebRuntime::setWidth(Control control, Twips width) {
    setBox(control, page::BoxEdge::Width, width);
}

void WebRuntime::setHeight(Control control, Twips height) {
    setBox(control, page::BoxEdge::Height, height);
}

// --- timer -----------------------------------------------------------------------------------

void WebRuntime::setTimerEnabled(Boolean enabled) {
    ++timerStart_;
    timerEnabled_ = enabled != kFalse && !unloaded_;
    if (timerEnabled_) {
        // The time of day is that far into its second at the steady clock's reading
        // kClockSpreadMs from now: its seconds are taken to turn that much later.
        const int delay =
            ticks_.start(steadyMilliseconds() + kClockSpreadMs, now().millisecond % 1000);
        lumen_dom_start_timer(delay, timerStart_);
    } else {
        ticks_.stop();
        lumen_dom_stop_timer();
    }
}

bool WebRuntime::tickFired(int start) {
    if (!timerEnabled_ || start != timerStart_) {
        return false;
    }
    ticks_.fired();
    return true;
}

void WebRuntime::tickHandled(bool newSecond) {
    if (!timerEnabled_) {
        return;
    }
    if (const auto delay = ticks_.handled(steadyMilliseconds(), newSecond)) {
        lumen_dom_start_timer(*delay, timerStart_);
    }
}

// --- window-wide services ----------------------------------------------------------------------

void WebRuntime::unloadWindow() {
    if (unloaded_) {
        throw Fault("The window has been unloaded");
    }
    timerEnabled_ = false;
    ticks_.stop();
    ++timerStart_;
    lumen_dom_stop_timer();
    unloaded_ = true;
    cards_.clearCards();
    lumen_dom_unload();
}

void WebRuntime::messageBox(const std::string& text) {
    lumen_dom_message_box(text.c_str());
    if (boxShown_) {
        boxShown_();
    }
}

void WebRuntime::startPause(std::int32_t milliseconds) {
    if (milliseconds < 0) {
        throw Fault("A pause cannot be negative");
    }
    lumen_dom_start_pause(milliseconds);
}

// --- what a screen reader is told -------------------------------------------------------------

void WebRuntime::tell(const Telling& telling) {
    if (unloaded_) {
        return;
    }
    for (const std::string& phrase : telling.phrases) {
        lumen_dom_announce(phrase.c_str());
    }
    for (const Telling::Place& place : telling.places) {
        lumen_dom_set_place(page::kCards + place.index, place.order, place.text.c_str());
    }
    if (!telling.focus) {
        return;
    }
    if (telling.focus->kind == ControlKind::Card) {
        lumen_dom_focus(page::kCards + telling.focus->index);
    } else if (telling.focus->kind == ControlKind::CompleteLabel &&
               lumen_dom_visible(page::kCompleteLabel) == 1) {
        lumen_dom_focus(page::kCompleteLabel);
    }
}

// --- random numbers and time -------------------------------------------------------------------

float WebRuntime::nextRandom() {
    return random_.next();
}

void WebRuntime::reseed() {
    random_.reseed(clockTicks());
}

std::uint64_t WebRuntime::clockTicks() {
    // The time of day in ms, with the page's steady clock's microseconds mixed in.
    return static_cast<std::uint64_t>(lumen_dom_local_time()) * 1000 ^
           static_cast<std::uint64_t>(emscripten_get_now() * 1000.0);
}

DateTime WebRuntime::now() {
    constexpr std::int64_t kMsPerDay = 86'400'000;
    const auto local = static_cast<std::int64_t>(lumen_dom_local_time());
    // Rounds down for times before 1970 too, which keeps the millisecond part in 0..86,399,999:
    // for local = -1 the day is -1 and the remainder 86,399,999, where plain division would give
    // day 0 and -1.
    const std::int64_t day = local >= 0 ? local / kMsPerDay : (local - kMsPerDay + 1) / kMsPerDay;
    return DateTime{static_cast<std::int32_t>(day),
                    static_cast<std::int32_t>(local - day * kMsPerDay)};
}

std::int64_t WebRuntime::steadyMilliseconds() {
    // The browser's clock has fractions of a millisecond, which the cast cuts off, so readings can
    // differ from the time of day by a rounding step; the slack in SecondTicks absorbs this.
    return static_cast<std::int64_t>(emscripten_get_now());
}

} // namespace platform::web
