// Timer1 and the judgement pause of the Win32 runtime services: two timers of the window.
#pragma once

#include "platform/secondticks.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

namespace platform::win32 {

// The timer ids on the window: `Timer1`, and the one-shot timer of the judgement pause.
inline constexpr UINT_PTR kTimerId = 1;
inline constexpr UINT_PTR kPauseTimerId = 2;

// The steady clock in milliseconds.
std::int64_t steadyMilliseconds();

class Timers {
public:
    // Timer1 ticks every `intervalMs` in the rhythm of platform::SecondTicks.
    Timers(HWND window, int intervalMs);
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;
    ~Timers();

    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    // WM_TIMER of `Timer1`: true when the tick is to go to its handler. One tick at a time:
    // the next is planned when this one has been handled (`handled`), which may be after a
    // judgement pause that it waited for.
    bool tickFired();
    void handled(bool newSecond);
    // The window unloads: Timer1 stops for good.
    void unload();

    // Starts the judgement pause: a one-shot timer of `milliseconds`.
    void startPause(std::int32_t milliseconds);
    // WM_TIMER of the pause: true when the pause is over and its end is to go to its handler.
    bool pauseFired();

private:
    void arm(int delayMs);

    HWND window_;
    bool enabled_ = false;
    SecondTicks ticks_;
    std::int64_t pauseEndsAt_ = 0; // the steady clock at the end of the judgement pause
};

} // namespace platform::win32
