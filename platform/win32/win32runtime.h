// The runtime services on the Win32 API: the controls of one window, its timer and dialogs.
// Each job is a part of its own (the layout, the colour scheme and the painting, the cards,
// the keys, what screen readers are given, the timers); the services put them together,
// implement the contract with them, and hand the controls' events to their handlers.
#pragma once

#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/voice.h"
#include "platform/win32/win32access.h"
#include "platform/win32/win32cards.h"
#include "platform/win32/win32contrast.h"
#include "platform/win32/win32controls.h"
#include "platform/win32/win32keys.h"
#include "platform/win32/win32layout.h"
#include "platform/win32/win32painter.h"
#include "platform/win32/win32timer.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform::win32 {

class Win32Runtime final : public Runtime, public Services, public Voice {
public:
    explicit Win32Runtime(const Controls& controls, int dpi);
    ~Win32Runtime() override;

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
    bool isTimerEnabled() const override { return timers_.enabled(); }
    void tickHandled(bool newSecond) override;
    void unloadWindow() override;
    void messageBox(const std::string& text) override;
    void startPause(std::int32_t milliseconds) override;

    float nextRandom() override;
    void reseed() override;
    DateTime now() override;
    std::int64_t steadyMilliseconds() override;

    void useBoard(const BoardMap& board) override;
    void tell(const Telling& telling) override;
    std::optional<FocusStart> focusStart(std::int16_t clickedCard) override;

    // Where the events of the controls go.
    void onCardClick(std::function<void(std::int16_t)> handler) { cardClick_ = std::move(handler); }
    void onTimer(std::function<void()> handler) { timerTick_ = std::move(handler); }
    void onPauseEnd(std::function<void()> handler) { pauseEnd_ = std::move(handler); }

    // --- the events of the controls, from the window procedures ---------------------------
    // Each goes to its handler, and the layout is applied when the handler returns.
    // BN_CLICKED of the control with this id inside the picture box.
    void cardCommand(int id);
    // A card's default action taken by a screen reader, posted with the card's serial number:
    // a click on that card, if the card is still the one the press was made on.
    void cardAction(WPARAM serial);
    // WM_TIMER of `Timer1`.
    void timerFired();
    // WM_TIMER of the judgement pause.
    void pauseFired();
    // Lays every control out afresh for a new DPI, with its fonts.
    void setDpi(int dpi);

    // --- the parts, for the window procedures and the tests -------------------------------
    Layout& layout() { return layout_; }
    ColourScheme& colourScheme() { return scheme_; }
    Painter& painter() { return painter_; }
    const CardWindows& cards() const { return cards_; }
    const CardKeys& keys() const { return keys_; }
    Accessibility& access() { return access_; }

    // The window of a control of the contract.
    HWND windowOf(Control control) const;

private:
    void setGeometryPart(Control control, Twips Look::*part, Twips twips);
    // A click on card `index` to its handler, if there is one.
    void click(std::int16_t index);
    // A handler (if there is one), then the layout.
    void runHandler(const std::function<void()>& handler);

    Controls controls_;
    Layout layout_;
    ColourScheme scheme_;
    Painter painter_;
    CardWindows cards_;
    CardKeys keys_;
    Timers timers_;
    RandomGenerator random_;
    std::function<void(std::int16_t)> cardClick_;
    std::function<void()> timerTick_;
    std::function<void()> pauseEnd_;
    // Last, so that the accessible objects that screen readers hold are disconnected first.
    Accessibility access_;
};

} // namespace platform::win32
