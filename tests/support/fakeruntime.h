// A test double of the runtime services: records what is done to each control, keeps a
// settable clock and a scripted random source, never blocks, and fails on request. Its pause
// timer is ended by the test (endPause).
#pragma once

#include "platform/runtime.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct ControlState {
    platform::Boolean visible = platform::kTrue;
    std::string caption;
    platform::Colour backColor = 0;
    platform::Twips left = 0;
    platform::Twips top = 0;
    platform::Twips width = 0;
    platform::Twips height = 0;
};

class FakeRuntime : public platform::Runtime, public platform::Services {
public:
    FakeRuntime();

    // --- what was done -------------------------------------------------------------------
    std::map<std::int16_t, ControlState> cards; // the cards that exist, by index
    ControlState window;
    ControlState picture;
    ControlState completeLabel;
    ControlState secondsLabel;
    ControlState& state(platform::Control control);
    // Element 0 of `cmdnumber`, which every new card copies: hidden, with no caption.
    ControlState cardTemplate{platform::kFalse, "", 0, 120, 120, 855, 735};

    std::vector<std::string> log;      // one line per operation that changes something
    std::vector<std::string> messages; // texts of the message boxes shown
    std::vector<std::int16_t> created; // card indices in the order of their creation
    std::vector<std::int32_t> pauses;  // every pause started, in ms
    std::vector<bool> ticksHandled;    // what each handled tick told: a new second or not
    bool pauseRunning = false;         // a pause has started and its timer not yet ended
    platform::Boolean timerEnabled = platform::kFalse;
    bool unloaded = false;
    int reseeds = 0;
    // Captions of the cards at the moment each pause began.
    std::vector<std::map<std::int16_t, std::string>> captionsDuringPause;

    // --- what it answers -------------------------------------------------------------------
    platform::DateTime clock{19'000, 12 * 3600 * 1000};
    // The steady clock: `advance` moves it with the time of day; setting the time does not.
    std::int64_t steady = 1'000'000;
    // Sets the time of day alone, as a user or a time-sync step changes the computer's clock.
    void setTimeOfDay(int hours, int minutes, int seconds, int milliseconds = 0);
    // Lets real time pass: the time of day and the steady clock move on together.
    void advance(std::int32_t milliseconds);
    // The pause's timer runs out: real time passes by its length. False when no pause runs;
    // the caller then raises the pause's end (or runs the judgement).
    bool endPause();
    // Values handed out by nextRandom before it falls back to its own generator.
    std::deque<float> randoms;

    // Called once a message box has been recorded, as the box shows.
    std::function<void()> onMessageBox;

    // The `nth` call of `operation` from now on raises a fault (1 = the next call).
    void failAt(const std::string& operation, int nth = 1);
    // How often each operation was called.
    int calls(const std::string& operation) const;

    // --- the services --------------------------------------------------------------------
    platform::Control card(std::int16_t index) override;
    bool cardExists(std::int16_t index) const override;
    void createCard(std::int16_t index) override;
    void destroyCard(std::int16_t index) override;
    void setVisible(platform::Control control, platform::Boolean visible) override;
    platform::Boolean visible(platform::Control control) override;
    void setCaption(platform::Control control, const std::string& caption) override;
    std::string caption(platform::Control control) override;
    void setBackColor(platform::Control control, platform::Colour colour) override;
    void setLeft(platform::Control control, platform::Twips left) override;
    void setTop(platform::Control control, platform::Twips top) override;
    void setWidth(platform::Control control, platform::Twips width) override;
    void setHeight(platform::Control control, platform::Twips height) override;
    void setTimerEnabled(platform::Boolean enabled) override;
    bool isTimerEnabled() const override { return timerEnabled != platform::kFalse; }
    void tickHandled(bool newSecond) override;
    void unloadWindow() override;
    void messageBox(const std::string& text) override;
    void startPause(std::int32_t milliseconds) override;
    float nextRandom() override;
    void reseed() override;
    platform::DateTime now() override;
    std::int64_t steadyMilliseconds() override;
    std::string formatTime(platform::DateTime time, std::string_view pattern) override;
    platform::DateTime textToTime(std::string_view text) override;
    std::string timeToText(platform::DateTime time) override;
    std::string integerToText(std::int32_t value) override;
    std::int16_t textToInteger(std::string_view text) override;

private:
    void enter(const std::string& operation);
    static std::string name(platform::Control control);

    std::map<std::string, int> calls_;
    std::map<std::string, int> failAt_; // operation -> call number that fails
    std::uint64_t generator_ = 0x9E3779B97F4A7C15ULL;
};

} // namespace testing_support
