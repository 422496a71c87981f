// Timer1 and the judgement pause of the Win32 runtime services: two timers of the window.
#include "platform/fault.h"
#include "platform/win32/win32runtime.h"

#include <algorithm>

namespace platform::win32 {

// --- timer -----------------------------------------------------------------------------------

void Win32Runtime::armTimer(int delayMs) {
    if (SetTimer(controls_.window, kTimerId, static_cast<UINT>(delayMs), nullptr) == 0) {
        throw Fault("Timer1 cannot be started");
    }
}

void Win32Runtime::setTimerEnabled(Boolean enabled) {
    timerEnabled_ = enabled != kFalse;
    if (timerEnabled_) {
        SYSTEMTIME local{};
        GetLocalTime(&local);
        armTimer(ticks_.start(steadyMilliseconds(), local.wMilliseconds));
    } else {
        ticks_.stop();
        KillTimer(controls_.window, kTimerId);
    }
}

void Win32Runtime::timerFired() {
    // One tick at a time: the next is planned when this one has been handled (tickHandled),
    // which may be after a judgement pause that it waited for.
    KillTimer(controls_.window, kTimerId);
    if (!timerEnabled_) {
        return;
    }
    ticks_.fired();
    const std::uint64_t applied = layoutsApplied_;
    if (timerTick_) {
        timerTick_();
    }
    layoutAfterHandler(applied);
}

void Win32Runtime::tickHandled(bool newSecond) {
    if (!timerEnabled_ || IsWindow(controls_.window) == 0) {
        return;
    }
    if (const auto delay = ticks_.handled(steadyMilliseconds(), newSecond)) {
        armTimer(*delay);
    }
}

// --- the judgement pause ---------------------------------------------------------------------

void Win32Runtime::startPause(std::int32_t milliseconds) {
    // What has changed is painted before the pause starts, so that the player sees it
    // throughout. Only what is invalid is painted: the rest of the window already shows its
    // state. The message loop runs on meanwhile (paints, a screen reader's questions, a moved
    // window); the window's event wiring holds the game's events until the judgement is done.
    applyLayout();
    RedrawWindow(controls_.window, nullptr, nullptr,
                 RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    GdiFlush();
    const int delay = std::max(milliseconds, 0);
    pauseEndsAt_ = steadyMilliseconds() + delay;
    if (SetTimer(controls_.window, kPauseTimerId, static_cast<UINT>(delay), nullptr) == 0) {
        throw Fault("The pause cannot be started");
    }
}

void Win32Runtime::pauseFired() {
    KillTimer(controls_.window, kPauseTimerId);
    // The system's timer may run a little ahead of the steady clock: the pause is never short.
    if (const std::int64_t left = pauseEndsAt_ - steadyMilliseconds();
        left > 0 &&
        SetTimer(controls_.window, kPauseTimerId, static_cast<UINT>(left), nullptr) != 0) {
        return;
    }
    const std::uint64_t applied = layoutsApplied_;
    if (pauseEnd_) {
        pauseEnd_();
    }
    layoutAfterHandler(applied);
}

} // namespace platform::win32
