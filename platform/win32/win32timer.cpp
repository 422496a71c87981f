// Timer1 and the pause of the Win32 runtime services.
#include "platform/win32/win32runtime.h"

#include "platform/fault.h"
#include "platform/win32/win32internal.h"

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
        KillTimer(controls_.window, kTimerId);
    }
}

void Win32Runtime::timerFired() {
    // Each tick sets the delay of the next one.
    KillTimer(controls_.window, kTimerId);
    if (!timerEnabled_) {
        return;
    }
    if (timerTick_) {
        timerTick_();
    }
    applyLayout();
    if (timerEnabled_ && IsWindow(controls_.window) != 0) {
        armTimer(ticks_.next(steadyMilliseconds()));
    }
}

void Win32Runtime::sleep(std::int32_t milliseconds) {
    // Paint what has changed before the thread blocks, so that the player sees it throughout;
    // input made meanwhile stays in the queue and is handled afterwards, in order. Only what
    // is invalid is painted: the rest of the window already shows its state.
    applyLayout();
    RedrawWindow(controls_.window, nullptr, nullptr,
                 RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    GdiFlush();
    // A wait that wakes for no message: the thread still blocks for the whole pause, and a
    // system that composes windows off screen hands it what was painted before it blocks.
    const std::int64_t until = steadyMilliseconds() + std::max(milliseconds, 0);
    for (std::int64_t left = until - steadyMilliseconds(); left > 0;
         left = until - steadyMilliseconds()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), 0);
    }
}

} // namespace platform::win32
