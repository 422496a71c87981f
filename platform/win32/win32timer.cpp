// Timer1 and the pause of the Win32 runtime services.
#include "platform/fault.h"
#include "platform/scopedflag.h"
#include "platform/win32/win32internal.h"
#include "platform/win32/win32runtime.h"
#include "platform/win32/wintext.h"

#include <algorithm>
#include <string>
#include <utility>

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
    const std::uint64_t applied = layoutsApplied_;
    const auto shown =
        SecondTicks::watch([this] { return windowText(controls_.secondsLabel.hwnd); },
                           [this, applied] {
                               if (timerTick_) {
                                   timerTick_();
                               }
                               layoutAfterHandler(applied);
                           });
    if (timerEnabled_ && IsWindow(controls_.window) != 0) {
        armTimer(ticks_.next(steadyMilliseconds(), shown));
    }
}

namespace {

// The window class of the COM apartment's own window, through which calls from other processes
// (a screen reader's questions to the accessible objects) reach this thread.
const wchar_t kComWindowClass[] = L"OleMainThreadWndClass";
// The system's own timer message, left in the queue as WM_TIMER is.
constexpr UINT kSystemTimer = 0x0118;

bool isComCall(const MSG& message) {
    if (message.hwnd == nullptr) {
        return false;
    }
    wchar_t name[32] = {};
    GetClassNameW(message.hwnd, name, 32);
    return std::wstring(name) == kComWindowClass;
}

bool isRelease(UINT message) {
    switch (message) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP:
    case WM_NCXBUTTONUP:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return true;
    default:
        return false;
    }
}

} // namespace

bool Win32Runtime::isCloseRequest(const MSG& message) const {
    // The close box (the window manager's close, under Wine), a posted WM_CLOSE, the system
    // menu's Close, a posted Alt+F4 (bit 29: Alt was down).
    constexpr LPARAM kAltDown = LPARAM{1} << 29;
    const bool window = message.hwnd == controls_.window;
    return (window && message.message == WM_CLOSE) ||
           (window && message.message == WM_SYSCOMMAND && (message.wParam & 0xFFF0) == SC_CLOSE) ||
           (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 &&
            (message.lParam & kAltDown) != 0 &&
            (message.hwnd == controls_.window || IsChild(controls_.window, message.hwnd) != 0));
}

void Win32Runtime::hold(Held& held, const MSG& message) {
    if (message.message == WM_QUIT) {
        held.quit = true;
        held.quitCode = static_cast<int>(message.wParam);
        return;
    }
    if (message.message == detail::kApplyLayout) {
        held.kept.push_back(message); // the program's own
        return;
    }
    // A release is kept when the press before it was, so that no button or key is left down;
    // anything else counts as one piece of input.
    if (isRelease(message.message)) {
        if (held.ends < held.starts) {
            ++held.ends;
            held.kept.push_back(message);
        }
        return;
    }
    if (held.starts < kMaxInputHeld) {
        ++held.starts;
        held.kept.push_back(message);
    }
}

void Win32Runtime::holdPosted(Held& held) {
    // PeekMessage answers the messages sent to this thread (a screen reader's WM_GETOBJECT)
    // before it looks at the posted ones. Timer ticks, paints and input from the devices stay
    // in the queue: only posted messages are taken, around WM_TIMER and the system's timer.
    const UINT flags = PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
    const std::pair<UINT, UINT> ranges[] = {{0, WM_TIMER - 1}, {kSystemTimer + 1, ~UINT{0}}};
    for (const auto& [first, last] : ranges) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, first, last, flags) != 0) {
            if (isComCall(message)) {
                // A question to an accessible object; an action only posts its click.
                DispatchMessageW(&message);
            } else if (isCloseRequest(message)) {
                closePending_ = true;
            } else {
                hold(held, message);
            }
        }
    }
}

void Win32Runtime::sleep(std::int32_t milliseconds) {
    // Paint what has changed before the thread blocks, so that the player sees it throughout.
    // Only what is invalid is painted: the rest of the window already shows its state.
    applyLayout();
    RedrawWindow(controls_.window, nullptr, nullptr,
                 RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    GdiFlush();
    // The pause runs no handler, tick or paint of the game. It answers what is sent to it and
    // a screen reader's questions; what is posted meanwhile (clicks and keys from other
    // programs, a screen reader's presses, menu commands) is held back and posted again
    // afterwards, in order, up to kMaxInputHeld; a close is raised when it is over, ahead of
    // everything else. Input from the mouse and the keyboard stays in the queue as it was, and
    // so does the key state that it sets.
    const ScopedFlag pausing(pausing_);
    Held held;
    const std::int64_t until = steadyMilliseconds() + std::max(milliseconds, 0);
    for (;;) {
        holdPosted(held);
        const std::int64_t left = until - steadyMilliseconds();
        if (left <= 0) {
            break;
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left),
                                    QS_SENDMESSAGE | QS_POSTMESSAGE, 0);
    }
    if (closePending_) {
        // What waited behind the close would only run into a closed window.
        closePending_ = false;
        if (closeAsked_) {
            closeAsked_();
        } else {
            PostMessageW(controls_.window, WM_CLOSE, 0, 0);
        }
        if (held.quit) {
            PostQuitMessage(held.quitCode);
        }
        return;
    }
    for (const MSG& message : held.kept) {
        if (message.hwnd == nullptr) {
            PostThreadMessageW(GetCurrentThreadId(), message.message, message.wParam,
                               message.lParam);
        } else if (IsWindow(message.hwnd) != 0) {
            PostMessageW(message.hwnd, message.message, message.wParam, message.lParam);
        }
    }
    if (held.quit) {
        PostQuitMessage(held.quitCode);
    }
}

} // namespace platform::win32
