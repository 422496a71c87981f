// Timer1 and the judgement pause of the Win32 runtime services: two timers of the window.
#include "platform/win32/win32timer.h"

#include "platform/fault.h"

#include <algorithm>
#include <chrono>

namespace platform::win32 {

std::int64_t steadyMilliseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The cast truncates to whole milliseconds; the steady clock has no fixed epoch, so only
    // differences between two readings mean anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

Timers::Timers(HWND window, int intervalMs) : window_(window), ticks_(intervalMs) {}

Timers::~Timers() {
    // The window may already be destroyed, and its timers went with it.
    if (IsWindow(window_) != 0) {
        KillTimer(window_, kTimerId);
        KillTimer(window_, kPauseTimerId);
    }
}

// --- Timer1 ----------------------------------------------------------------------------------

void Timers::arm(int delayMs) {
    // Setting an id that is already running replaces that timer, so re-arming never leaves two.
    if (SetTimer(window_, kTimerId, static_cast<UINT>(delayMs), nullptr) == 0) {
        throw Fault("Timer1 cannot be started");
    }
}

void Timers::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled_) {
        SYSTEMTIME local{};
        GetLocalTime(&local);
        arm(ticks_.start(steadyMilliseconds(), local.wMilliseconds));
    } else {
        ticks_.stop();
        KillTimer(window_, kTimerId);
    }
}

bool Timers::tickFired() {
    // A Win32 timer repeats until killed; killing it here makes each arming one-shot, and
    // `handled` arms the next.
    KillTimer(window_, kTimerId);
    // KillTimer does not remove a WM_TIMER already queued, so a late one can arrive after
    // disabling.
    if (!enabled_) {
        return false;
    }
    ticks_.fired();
    return true;
}

void Timers::handled(bool newSecond) {
    // The tick's handler may itself have disabled the timer or closed the window.
    if (!enabled_ || IsWindow(window_) == 0) {
        return;
    }
    if (const auto delay = ticks_.handled(steadyMilliseconds(), newSecond)) {
        arm(*delay);
    }
}

void Timers::unload() {
    enabled_ = false;
    if (IsWindow(window_) != 0) {
        KillTimer(window_, kTimerId);
    }
}

// --- the judgement pause ---------------------------------------------------------------------

void Timers::startPause(std::int32_t milliseconds) {
    // A negative value would turn into a huge unsigned delay.
    const int delay = std::max(milliseconds, 0);
    pauseEndsAt_ = steadyMilliseconds() + delay;
    if (SetTimer(window_, kPauseTimerId, static_cast<UINT>(delay), nullptr) == 0) {
        throw Fault("The pause cannot be started");
    }
}

bool Timers::pauseFired() {
    KillTimer(window_, kPauseTimerId);
    // The system's timer may run a little ahead of the steady clock: the pause is never short.
    if (const std::int64_t left = pauseEndsAt_ - steadyMilliseconds();
        left > 0 && SetTimer(window_, kPauseTimerId, static_cast<UINT>(left), nullptr) != 0) {
        // For example, a 1000 ms pause whose message comes after 990 ms is re-armed for the
        // remaining 10.
        return false;
    }
    // A failed re-arm also lands here, ending the pause rather than leaving it waiting forever.
    return true;
}

} // namespace platform::win32
