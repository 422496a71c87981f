// The runtime services on a web page: the DOM elements of one window, browser timers for the
// clock and the judgement pause, and a modal dialog. Nothing waits: the page raises each timer's
// event into the program when it fires.
#pragma once

#include "platform/cardslots.h"
#include "platform/contrast.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/secondticks.h"
#include "platform/voice.h"
#include "platform/web/pagenumbers.h"

#include <functional>
#include <string>
#include <utility>

namespace platform::web {

// Resolves a colour word, 0x00BBGGRR or 0x800000nn for system colour nn, to a CSS colour.
std::string cssColour(Colour colour);

class WebRuntime : public Runtime, public Services, public Voice {
public:
    // `contrast` tells a turned card from a face-down one, which the page draws in high contrast.
    WebRuntime(int timerIntervalMs, const ContrastDesign& contrast);

    Control card(std::int16_t index) override;
    bool cardExists(std::int16_t index) const override;
    void createCard(std::int16_t index) override;
    void destroyCard(std::int16_t index) override;

    void setVisible(Control control, Boolean visible) override;
    Boolean visible(Control control) override;
    void setCaption(Control control, const std::string& caption) override;
    std::string caption(Control control) override;
    void setBackColor(Control control, Colour colour) override;
    void setLeft(Control control, Twips left) override;
    void setTop(Control control, Twips top) override;
    void setWidth(Control control, Twips width) override;
    void setHeight(Control control, Twips height) override;

    void setTimerEnabled(Boolean enabled) override;
    bool isTimerEnabled() const override { return timerEnabled_; }
    void tickHandled(bool newSecond) override;
    void unloadWindow() override;
    // Shows the page's modal dialog and returns at once, then tells `boxShown`: the window's
    // events wait until the page reports the dialog closed.
    void messageBox(const std::string& text) override;
    void onMessageBox(std::function<void()> boxShown) { boxShown_ = std::move(boxShown); }
    void startPause(std::int32_t milliseconds) override;

    float nextRandom() override;
    void reseed() override;
    DateTime now() override;
    std::int64_t steadyMilliseconds() override;

    // The browser timer of `start` (each enable of the timer is a start of its own) has
    // fired: true when that is the timer's current start, whose tick is then raised; the next
    // is planned once tickHandled() says what it showed.
    bool tickFired(int start);
    // The page asks the layer for the arrow keys' card itself (window/web).
    void useBoard(const BoardMap& /*board*/) override {}
    // Each phrase is a line of the page's live region; each place the card's description,
    // and the cards stand in reading order, so that Tab follows the board.
    void tell(const Telling& telling) override;

    // True once the window has been unloaded: the page then shows that the game has ended.
    bool unloaded() const { return unloaded_; }

private:
    // The page's number for a control's element; a card that does not exist is a fault.
    int element(Control control) const;
    void setBox(Control control, page::BoxEdge edge, Twips twips);
    // What the random numbers are seeded from: the page's clocks.
    static std::uint64_t clockTicks();

    CardSlots<bool> cards_;
    bool timerEnabled_ = false;
    int timerStart_ = 0; // counts the timer's starts and stops
    bool unloaded_ = false;
    std::function<void()> boxShown_;
    SecondTicks ticks_;
    RandomGenerator random_;
    ContrastDesign contrast_;
};

} // namespace platform::web
