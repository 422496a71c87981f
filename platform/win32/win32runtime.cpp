// Win32 implementation of the runtime services: the controls, their properties and layout,
// the window-wide services, the clock and the random numbers.
#include "platform/win32/win32runtime.h"

#include "platform/fault.h"
#include "platform/win32/win32internal.h"
#include "platform/win32/wintext.h"

#include <algorithm>
#include <chrono>
#include <oleacc.h>
#include <vector>

namespace platform::win32 {

using detail::kApplyLayout;

Win32Runtime::Win32Runtime(const Controls& controls, int dpi)
    : controls_(controls), dpi_(dpi), ticks_(controls.timerIntervalMs) {
    entries_[controls_.window].look.back = controls_.windowBack;
    for (const Placed* placed : {&controls_.picture, &controls_.cardTemplate,
                                 &controls_.completeLabel, &controls_.secondsLabel}) {
        entries_[placed->hwnd].look = placed->look;
        place(placed->hwnd);
        applyFont(placed->hwnd);
    }
    cards_.setTemplate(controls_.cardTemplate.hwnd);
    SetWindowLongPtrW(controls_.picture.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    self_ = std::make_shared<Win32Runtime*>(this);
}

Win32Runtime::~Win32Runtime() {
    if (IsWindow(controls_.picture.hwnd) != 0) {
        SetWindowLongPtrW(controls_.picture.hwnd, GWLP_USERDATA, 0);
        if (boardHeld_) {
            SendMessageW(controls_.picture.hwnd, WM_SETREDRAW, TRUE, 0);
        }
    }
    if (IsWindow(controls_.window) != 0) {
        KillTimer(controls_.window, kTimerId);
        KillTimer(controls_.window, kPauseTimerId);
    }
    for (auto& [hwnd, entry] : entries_) {
        if (entry.brush != nullptr) {
            DeleteObject(entry.brush);
        }
    }
    for (auto& [face, font] : fonts_) {
        DeleteObject(font);
    }
    *self_ = nullptr;
}

// --- properties ------------------------------------------------------------------------------

HWND Win32Runtime::windowOf(Control control) const {
    switch (control.kind) {
    case ControlKind::Window:
        return controls_.window;
    case ControlKind::PictureBox:
        return controls_.picture.hwnd;
    case ControlKind::CompleteLabel:
        return controls_.completeLabel.hwnd;
    case ControlKind::SecondsLabel:
        return controls_.secondsLabel.hwnd;
    case ControlKind::Card:
        break;
    }
    return existingCard(control.index);
}

Win32Runtime::Entry& Win32Runtime::entryOf(HWND hwnd) {
    const auto found = entries_.find(hwnd);
    if (found == entries_.end()) {
        throw Fault("The control is not known to the runtime services");
    }
    return found->second;
}

const Look& Win32Runtime::lookOf(HWND hwnd) const {
    const auto found = entries_.find(hwnd);
    if (found == entries_.end()) {
        throw Fault("The control is not known to the runtime services");
    }
    return found->second.look;
}

void Win32Runtime::setVisible(Control control, Boolean visible) {
    HWND hwnd = windowOf(control);
    if (control.kind == ControlKind::Window) {
        ShowWindow(hwnd, visible != kFalse ? SW_SHOWNA : SW_HIDE);
        return;
    }
    Entry& entry = entryOf(hwnd);
    const bool wanted = visible != kFalse;
    entry.shownPending = wanted == shownNow(hwnd) ? Shown::Unchanged
                         : wanted                 ? Shown::Show
                                                  : Shown::Hide;
    markPending(hwnd, entry);
}

Boolean Win32Runtime::visible(Control control) {
    HWND hwnd = windowOf(control);
    if (const auto found = entries_.find(hwnd); found != entries_.end()) {
        if (found->second.shownPending != Shown::Unchanged) {
            return found->second.shownPending == Shown::Show ? kTrue : kFalse;
        }
    }
    return shownNow(hwnd) ? kTrue : kFalse;
}

void Win32Runtime::setCaption(Control control, const std::string& caption) {
    HWND hwnd = windowOf(control);
    const std::wstring text = widen(caption);
    if (windowText(hwnd) != text) {
        if (SetWindowTextW(hwnd, text.c_str()) == 0) {
            throw Fault("The caption cannot be set");
        }
        if (control.kind == ControlKind::Card) {
            InvalidateRect(hwnd, nullptr, FALSE);
            // The card's screen-reader name is its caption (or "Face-down card").
            NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
        }
    }
}

std::string Win32Runtime::caption(Control control) {
    return narrow(windowText(windowOf(control)));
}

void Win32Runtime::setGeometryPart(Control control, Twips Look::*part, Twips twips) {
    HWND hwnd = windowOf(control);
    if (control.kind == ControlKind::Window) {
        throw Fault("The window keeps its designed place and size");
    }
    Entry& entry = entryOf(hwnd);
    if (entry.look.*part == twips) {
        return;
    }
    entry.look.*part = twips;
    entry.placePending = true;
    markPending(hwnd, entry);
}

void Win32Runtime::markPending(HWND hwnd, Entry& entry) {
    if (!entry.placePending && entry.shownPending == Shown::Unchanged) {
        return;
    }
    if (std::find(pending_.begin(), pending_.end(), hwnd) == pending_.end()) {
        pending_.push_back(hwnd);
    }
    if (!layoutPosted_ && PostMessageW(controls_.picture.hwnd, kApplyLayout, 0, 0) != 0) {
        layoutPosted_ = true;
    }
}

bool Win32Runtime::layoutDue() const {
    return !pending_.empty() || cardsChanged_ || boardHeld_;
}

void Win32Runtime::layoutAfterHandler(std::uint64_t appliedBefore) {
    if (layoutsApplied_ == appliedBefore || layoutDue()) {
        applyLayout();
    }
}

void Win32Runtime::postedLayout() {
    if (layoutPosted_) {
        applyLayout();
    }
}

void Win32Runtime::applyLayout() {
    ++layoutsApplied_;
    layoutPosted_ = false;
    focusBeforeLayout_ = GetFocus();
    std::vector<HWND> due;
    due.swap(pending_);
    HWND board = controls_.picture.hwnd;
    const auto boardAt = std::find(due.begin(), due.end(), board);
    bool boardDue = boardAt != due.end();
    if (boardDue) {
        due.erase(boardAt);
    }
    // A board that this layout shows is shown first, before its new cards, and held: shown
    // with its cards shown, it would have each of them painted on its own.
    if (boardDue && cardsChanged_ && !boardHeld_ && entryOf(board).shownPending == Shown::Show) {
        applyPending(board);
        boardDue = false;
        SendMessageW(board, WM_SETREDRAW, FALSE, 0);
        boardHeld_ = true;
    }
    // The cards while the board paints nothing (held, or hidden); then the board.
    for (HWND hwnd : due) {
        applyPending(hwnd);
    }
    if (boardHeld_) {
        boardHeld_ = false;
        if (IsWindow(board) != 0) {
            SendMessageW(board, WM_SETREDRAW, TRUE, 0);
        }
    }
    if (boardDue) {
        applyPending(board);
    }
    if (cardsChanged_) {
        cardsChanged_ = false;
        if (IsWindowVisible(board) != 0) {
            paintBoardAtOnce();
        }
        // The board's children are other cards now: a screen reader reads them afresh.
        NotifyWinEvent(EVENT_OBJECT_REORDER, board, OBJID_CLIENT, CHILDID_SELF);
    }
}

void Win32Runtime::applyPending(HWND hwnd) {
    const auto found = entries_.find(hwnd);
    if (found == entries_.end() || IsWindow(hwnd) == 0) {
        return;
    }
    Entry& entry = found->second;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!entry.placePending) {
        flags |= SWP_NOMOVE | SWP_NOSIZE;
    }
    if (entry.shownPending == Shown::Show) {
        flags |= SWP_SHOWWINDOW;
    } else if (entry.shownPending == Shown::Hide) {
        flags |= SWP_HIDEWINDOW;
    }
    entry.placePending = false;
    entry.shownPending = Shown::Unchanged;
    const Look& look = entry.look;
    if (SetWindowPos(hwnd, nullptr, twipsToPixels(look.left, dpi_), twipsToPixels(look.top, dpi_),
                     twipsToPixels(look.width, dpi_), twipsToPixels(look.height, dpi_),
                     flags) == 0) {
        throw Fault("The control cannot be moved");
    }
}

bool Win32Runtime::shownNow(HWND hwnd) const {
    if (hwnd == controls_.picture.hwnd && boardHeld_) {
        return true; // a held board is shown though its style says otherwise
    }
    return (static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & WS_VISIBLE) != 0;
}

void Win32Runtime::setLeft(Control control, Twips left) {
    setGeometryPart(control, &Look::left, left);
}

void Win32Runtime::setTop(Control control, Twips top) {
    setGeometryPart(control, &Look::top, top);
}

void Win32Runtime::setWidth(Control control, Twips width) {
    setGeometryPart(control, &Look::width, width);
}

void Win32Runtime::setHeight(Control control, Twips height) {
    setGeometryPart(control, &Look::height, height);
}

void Win32Runtime::place(HWND hwnd) {
    const Look& look = entryOf(hwnd).look;
    if (SetWindowPos(hwnd, nullptr, twipsToPixels(look.left, dpi_), twipsToPixels(look.top, dpi_),
                     twipsToPixels(look.width, dpi_), twipsToPixels(look.height, dpi_),
                     SWP_NOZORDER | SWP_NOACTIVATE) == 0) {
        throw Fault("The control cannot be moved");
    }
}

// --- window-wide services ----------------------------------------------------------------------

void Win32Runtime::unloadWindow() {
    timerEnabled_ = false;
    if (IsWindow(controls_.window) == 0) {
        return; // closed already (from outside, while a handler ran)
    }
    KillTimer(controls_.window, kTimerId);
    if (DestroyWindow(controls_.window) == 0) {
        throw Fault("The window cannot be closed");
    }
}

void Win32Runtime::messageBox(const std::string& text) {
    applyLayout();
    const std::wstring wide = widen(text);
    if (MessageBoxW(controls_.window, wide.c_str(), controls_.boxCaption.c_str(), MB_OK) == 0) {
        // The window was closed from outside while the box was open, which took the box with
        // it: the box is answered, and the program ends as a closed window does.
        if (IsWindow(controls_.window) == 0) {
            return;
        }
        throw Fault("The message box cannot be shown");
    }
}

// --- random numbers and time -------------------------------------------------------------------

float Win32Runtime::nextRandom() {
    return random_.next();
}

void Win32Runtime::reseed() {
    random_.reseed();
}

DateTime Win32Runtime::now() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    using namespace std::chrono;
    const sys_days date{year{local.wYear} / month{local.wMonth} / day{local.wDay}};
    const std::int32_t millisecond =
        ((local.wHour * 60 + local.wMinute) * 60 + local.wSecond) * 1000 + local.wMilliseconds;
    return DateTime{static_cast<std::int32_t>(date.time_since_epoch().count()), millisecond};
}

std::int64_t Win32Runtime::steadyMilliseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

} // namespace platform::win32
