// Win32 implementation of the runtime services: the contract on the parts, the events of the
// controls to their handlers, the message box, the clock and the random numbers.
#include "platform/win32/win32runtime.h"

#include "platform/fault.h"
#include "platform/win32/wintext.h"

#include <chrono>
#include <oleacc.h>

namespace platform::win32 {

Win32Runtime::Win32Runtime(const Controls& controls, int dpi)
    : controls_(controls), layout_(controls_.window, controls_.picture.hwnd, dpi,
                                   [this] { painter_.paintBoard(cards_); }),
      scheme_(controls_.designColours, controls_.contrast), painter_(controls_, layout_, scheme_),
      cards_(controls_, layout_, painter_), keys_(cards_),
      timers_(controls_.window, controls_.timerIntervalMs), access_(controls_, cards_, layout_) {
    Look windowLook;
    windowLook.back = controls_.windowBack;
    layout_.add(controls_.window, windowLook);
    for (const Placed* placed : {&controls_.picture, &controls_.cardTemplate,
                                 &controls_.completeLabel, &controls_.secondsLabel}) {
        layout_.add(placed->hwnd, placed->look);
        layout_.place(placed->hwnd);
        painter_.applyFont(placed->hwnd);
    }
    SetWindowLongPtrW(controls_.picture.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Runtime::~Win32Runtime() {
    if (IsWindow(controls_.picture.hwnd) != 0) {
        SetWindowLongPtrW(controls_.picture.hwnd, GWLP_USERDATA, 0);
    }
}

// --- cards -----------------------------------------------------------------------------------

Control Win32Runtime::card(std::int16_t index) {
    cards_.existing(index);
    return Control{ControlKind::Card, index};
}

bool Win32Runtime::cardExists(std::int16_t index) const {
    return cards_.exists(index);
}

void Win32Runtime::createCard(std::int16_t index) {
    access_.cardMade(index, cards_.create(index));
}

void Win32Runtime::destroyCard(std::int16_t index) {
    HWND doomed = cards_.take(index);
    access_.cardGone(index, doomed);
    cards_.keep(doomed);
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
    return cards_.existing(control.index);
}

void Win32Runtime::setVisible(Control control, Boolean visible) {
    HWND hwnd = windowOf(control);
    if (control.kind == ControlKind::Window) {
        ShowWindow(hwnd, visible != kFalse ? SW_SHOWNA : SW_HIDE);
        return;
    }
    layout_.setShown(hwnd, visible != kFalse);
}

Boolean Win32Runtime::visible(Control control) {
    return layout_.shown(windowOf(control)) ? kTrue : kFalse;
}

void Win32Runtime::setCaption(Control control, const std::string& caption) {
    HWND hwnd = windowOf(control);
    const std::wstring text = widen(caption);
    // Setting the same caption again causes neither a repaint nor a name-change event. Unlike a
    // place or visibility, a new caption reaches the window at once.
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

void Win32Runtime::setBackColor(Control control, Colour colour) {
    HWND hwnd = windowOf(control);
    decodeColour(colour); // a colour word that names no colour is a fault here, not when drawn
    if (layout_.setBack(hwnd, colour)) {
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

void Win32Runtime::setGeometryPart(Control control, Twips Look::*part, Twips twips) {
    HWND hwnd = windowOf(control);
    if (control.kind == ControlKind::Window) {
        throw Fault("The window keeps its designed place and size");
    }
    layout_.setPart(hwnd, part, twips);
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

void Win32Runtime::setDpi(int dpi) {
    if (dpi == layout_.dpi()) {
        return;
    }
    layout_.apply();
    layout_.setDpi(dpi);
    painter_.remakeFonts(layout_.controls());
}

// --- timer and pause ---------------------------------------------------------------------------

void Win32Runtime::setTimerEnabled(Boolean enabled) {
    timers_.setEnabled(enabled != kFalse);
}

void Win32Runtime::tickHandled(bool newSecond) {
    timers_.handled(newSecond);
}

void Win32Runtime::startPause(std::int32_t milliseconds) {
    // What has changed is painted before the pause starts, so that the player sees it
    // throughout. Only what is invalid is painted: the rest of the window already shows its
    // state. The message loop runs on meanwhile (paints, a screen reader's questions, a moved
    // window); the window's event wiring holds the game's events until the judgement is done.
    layout_.apply();
    RedrawWindow(controls_.window, nullptr, nullptr,
                 RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    GdiFlush();
    timers_.startPause(milliseconds);
}

// --- the events of the controls ----------------------------------------------------------------

void Win32Runtime::runHandler(const std::function<void()>& handler) {
    const std::uint64_t applied = layout_.applied();
    if (handler) {
        handler();
    }
    layout_.afterHandler(applied);
}

void Win32Runtime::click(std::int16_t index) {
    if (cardClick_) {
        runHandler([this, index] { cardClick_(index); });
    }
}

void Win32Runtime::cardCommand(int id) {
    // Handed to the event wiring as it comes, in the pause too: the wiring decides whether the
    // card takes it (it shows, and the board it was made on is still dealt) when it runs.
    const int index = id - kFirstCardId;
    if (index >= 1 && index <= CardWindows::kLast) {
        click(static_cast<std::int16_t>(index));
    }
}

void Win32Runtime::cardAction(WPARAM serial) {
    if (const std::int16_t index = access_.pressedCard(serial); index != 0) {
        click(index);
    }
}

void Win32Runtime::timerFired() {
    if (timers_.tickFired()) {
        runHandler(timerTick_);
    }
}

void Win32Runtime::pauseFired() {
    if (timers_.pauseFired()) {
        runHandler(pauseEnd_);
    }
}

// --- what screen readers are told ------------------------------------------------------------

void Win32Runtime::useBoard(const BoardMap& board) {
    keys_.useBoard(board);
    access_.useBoard(board);
}

void Win32Runtime::tell(const Telling& telling) {
    access_.tell(telling);
}

std::optional<FocusStart> Win32Runtime::focusStart(std::int16_t /*clickedCard*/) {
    return access_.focusStart(layout_.focusBefore());
}

// --- window-wide services ----------------------------------------------------------------------

void Win32Runtime::unloadWindow() {
    timers_.unload();
    if (IsWindow(controls_.window) == 0) {
        return; // closed already (from outside, while a handler ran)
    }
    if (DestroyWindow(controls_.window) == 0) {
        throw Fault("The window cannot be closed");
    }
}

void Win32Runtime::messageBox(const std::string& text) {
    layout_.apply();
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
    // The local calendar date is counted as days since 1970-01-01 with no time zone conversion, so
    // 2 January 1970 gives 1.
    const sys_days date{year{local.wYear} / month{local.wMonth} / day{local.wDay}};
    // Milliseconds since local midnight: 01:02:03.004 gives 3,723,004. The largest value of a day,
    // 86,399,999, fits in 32 bits.
    const std::int32_t millisecond =
        ((local.wHour * 60 + local.wMinute) * 60 + local.wSecond) * 1000 + local.wMilliseconds;
    return DateTime{static_cast<std::int32_t>(date.time_since_epoch().count()), millisecond};
}

std::int64_t Win32Runtime::steadyMilliseconds() {
    return win32::steadyMilliseconds();
}

} // namespace platform::win32
