// The window's services as the game sees them: the toolkit's own, wrapped once by the layer
// that tells a screen reader what each call changed and moves the keyboard focus. No toolkit.
#pragma once

#include "game/game.h"
#include "platform/runtime.h"
#include "platform/voice.h"
#include "window/narration.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace window {

// Forwards every call to the toolkit's runtime, and feeds the narration from the calls that
// change the board (cards made and destroyed, visibility, captions, places). What is to be said
// goes to the toolkit's voice as the judgement pause starts, so that the second card's number
// is heard while it shows, and when a handler returns (handlerReturned), with the judgement,
// the places after a deal and the focus.
class NarratedRuntime final : public platform::Runtime {
public:
    // `voice` is the toolkit's, most often `runtime` itself; both outlive the layer's use of them.
    NarratedRuntime(platform::Runtime& runtime, platform::Voice& voice);

    // After each handler, as the event wiring reports it: `clickedCard` is the card whose click
    // (or whose judgement) was handled, 0 for another event; `judgement` what a judgement found.
    void handlerReturned(std::int16_t clickedCard,
                         const std::optional<game::Judgement>& judgement = std::nullopt);

    const Narration& narration() const { return narration_; }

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
    bool isTimerEnabled() const override;
    void tickHandled(bool newSecond) override;
    void unloadWindow() override;
    void messageBox(const std::string& text) override;
    void startPause(std::int32_t milliseconds) override;

private:
    platform::Runtime& runtime_;
    platform::Voice& voice_;
    Narration narration_;
    bool dealt_ = false; // cards were made since the last handler returned
};

} // namespace window
