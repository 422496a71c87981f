// Construction of the main window from its design, and the wiring of its events.
#include "window/win32/frmmain.h"

#include "platform/fault.h"
#include "platform/win32/messagedata.h"
#include "platform/win32/wintext.h"
#include "window/design.h"

#include <exception>
#include <windowsx.h>

namespace window::win32 {

namespace {

using platform::win32::FontFace;
using platform::win32::Look;
using platform::win32::twipsToPixels;
using platform::win32::widen;

const wchar_t kWindowClass[] = L"LumenMemoryGame";
// No sizing border and no minimize or maximize box: the user cannot change the size. WS_VISIBLE is
// left out so that the window stays hidden until show(). frameSize() reckons with this same style,
// so both change together.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// WS_CLIPSIBLINGS keeps overlapping children, such as the labels and the picture box, from
// painting over each other. Visibility is added child by child.
constexpr DWORD kChildStyle = WS_CHILD | WS_CLIPSIBLINGS;

FontFace fontOf(const design::Font& font) {
    return FontFace{widen(font.family), font.points, font.bold};
}

// A static, like the two fonts below, because the control's Look is given a pointer to it: the
// address has to outlast buildControls().
const FontFace& cardFont() {
    static const FontFace font = fontOf(design::kCardFont);
    return font;
}
const FontFace& completeFont() {
    static const FontFace font = fontOf(design::kCompleteFont);
    return font;
}
const FontFace& secondsFont() {
    static const FontFace font = fontOf(design::kSecondsFont);
    return font;
}

// The box is passed on in the design's units, not in pixels, so that it does not depend on the
// current dpi. `font` may be null, as for the picture box.
Look lookOf(const design::Box& box, platform::Colour back, platform::Colour text,
            const FontFace* font) {
    return Look{box.left, box.top, box.width, box.height, back, text, font};
}

// The child is made with no size; its box goes into controls_ as part of its Look instead. For a
// child window the menu argument of CreateWindowExW carries the control's id, hence the cast by
// way of INT_PTR. Throws rather than returning null.
HWND createChild(DWORD exStyle, const wchar_t* windowClass, const wchar_t* text, DWORD style,
                 HWND parent, int id, HINSTANCE instance) {
    HWND child =
        CreateWindowExW(exStyle, windowClass, text, style, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (child == nullptr) {
        throw platform::Fault("A control of the window cannot be created");
    }
    return child;
}

// The outer size of a window whose client area is the design's at `dpi`, below one menu row.
SIZE frameSize(int dpi) {
    // The rectangle starts as the client area at 0,0 and is grown outwards, so left and top turn
    // negative and the size must be taken as a difference. A client of 400 x 300 that becomes {-8,
    // -51, 408, 308}, for instance, gives 416 x 359.
    RECT frame{0, 0, twipsToPixels(design::kClientWidth, dpi),
               twipsToPixels(design::kClientHeight, dpi)};
    AdjustWindowRectExForDpi(&frame, kWindowStyle, TRUE, 0, static_cast<UINT>(dpi));
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// The top left corner of a window of `size` centred in the work area of `monitor`.
POINT centredOn(HMONITOR monitor, SIZE size) {
    // The work area leaves out the taskbar, and its left and top need not be 0 on a second screen.
    // With a work area from -1920 to 0 and a window 400 wide, x is -1920 + (1920 - 400) / 2 =
    // -1160.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    const RECT& work = info.rcWork;
    return POINT{work.left + (work.right - work.left - size.cx) / 2,
                 work.top + (work.bottom - work.top - size.cy) / 2};
}

// GetDpiForWindow answers 0 for an invalid handle; the default of 96 keeps the conversions from
// yielding empty sizes.
int windowDpi(HWND hwnd) {
    const UINT dpi = GetDpiForWindow(hwnd);
    return dpi != 0 ? static_cast<int>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

} // namespace

frmmain::frmmain(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw platform::Fault("The window class cannot be registered");
    }
    buildMenu();
    // Made with its menu at its size and place, centred on the main screen: each change of a
    // window's frame afterwards costs the window system a round trip, at start-up too.
    const std::wstring title = widen(design::kTitle);
    const UINT systemDpi = GetDpiForSystem();
    dpi_ = systemDpi != 0 ? static_cast<int>(systemDpi) : USER_DEFAULT_SCREEN_DPI;
    const SIZE size = frameSize(dpi_);
    const POINT place = centredOn(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), size);
    window_ = CreateWindowExW(0, kWindowClass, title.c_str(), kWindowStyle, place.x, place.y,
                              size.cx, size.cy, nullptr, menu_, instance, this);
    if (window_ == nullptr) {
        DestroyMenu(menu_);
        throw platform::Fault("The window cannot be created");
    }
    dpi_ = windowDpi(window_);
    buildControls(instance);
    fitClientArea();

    runtime_ = std::make_unique<platform::win32::Win32Runtime>(controls_, dpi_);
    followContrast();
    narrated_ = std::make_unique<NarratedRuntime>(*runtime_, *runtime_);
    game_ = std::make_unique<game::Game>(*narrated_, *runtime_);
    // After each handler: the layout in one step, then the focus and what is to be said.
    events_ = std::make_unique<EventWiring>(*game_, *narrated_, [this](const Handled& handled) {
        if (IsWindow(window_) != 0) {
            runtime_->layout().apply();
        }
        narrated_->handlerReturned(handled.card, handled.judgement);
    });
    runtime_->onCardClick([this](std::int16_t index) { dispatch(Event::CardClick, index); });
    runtime_->onTimer([this] { dispatch(Event::Timer); });
    runtime_->onPauseEnd([this] { dispatch(Event::PauseEnd); });
}

// The window is usually gone by now, closed by the user or by dispatch(). Otherwise DestroyWindow
// sends WM_DESTROY at once, which handle() answers with events_; this works because the members
// outlive the destructor's body.
frmmain::~frmmain() {
    if (IsWindow(window_) != 0) {
        DestroyWindow(window_);
    }
}

void frmmain::buildMenu() {
    menu_ = CreateMenu();
    HMENU game1 = CreatePopupMenu();
    HMENU newgame1 = CreatePopupMenu();
    const std::wstring twin20 = widen(design::kTwin20);
    const std::wstring twin36 = widen(design::kTwin36);
    const std::wstring newGame = widen(design::kNewGameMenu);
    const std::wstring exit1 = widen(design::kExit);
    const std::wstring gameMenu = widen(design::kGameMenu);
    // The conditions run in order and stop at the first failure, so no item is appended to a null
    // menu. The appending order is the order on the screen. The ids given here come back in
    // WM_COMMAND, and each popup belongs to the menu it is appended to.
    if (menu_ == nullptr || game1 == nullptr || newgame1 == nullptr ||
        AppendMenuW(newgame1, MF_STRING, kTwin20, twin20.c_str()) == 0 ||
        AppendMenuW(newgame1, MF_STRING, kTwin36, twin36.c_str()) == 0 ||
        AppendMenuW(game1, MF_POPUP, reinterpret_cast<UINT_PTR>(newgame1), newGame.c_str()) == 0 ||
        AppendMenuW(game1, MF_STRING, kExit1, exit1.c_str()) == 0 ||
        AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(game1), gameMenu.c_str()) == 0) {
        throw platform::Fault("The menu cannot be built");
    }
}

void frmmain::buildControls(HINSTANCE instance) {
    controls_.window = window_;
    controls_.windowBack = design::kInactiveTitleText;
    const design::SystemColourValues& values = design::kSystemColourValues;
    controls_.designColours = {values.buttonText, values.inactiveTitleText, values.edgeDarkShadow,
                               values.edgeShadow, values.edgeLight,         values.edgeHighlight};
    controls_.contrast = design::kContrast;
    controls_.timerIntervalMs = design::kTimerIntervalMs;
    controls_.boxCaption = widen(design::kApplicationName);

    // Children in their order of creation; Timer1 lives in the runtime services.
    HWND picture = createChild(WS_EX_CLIENTEDGE, platform::win32::pictureBoxClass(instance), L"",
                               kChildStyle | WS_CLIPCHILDREN | WS_VISIBLE, window_, 1, instance);
    controls_.picture = {picture,
                         lookOf(design::kPicture, design::kBoardColour, design::kBlack, nullptr)};
    HWND model = createChild(0, platform::win32::cardClass(instance), L"",
                             kChildStyle | WS_TABSTOP | BS_OWNERDRAW, picture,
                             platform::win32::kFirstCardId, instance);
    controls_.cardTemplate = {model, lookOf(design::kCardTemplate, design::kInactiveTitleText,
                                            design::kButtonText, &cardFont())};
    const std::wstring label1 = widen(design::kCompleteCaption);
    HWND complete =
        createChild(0, L"STATIC", label1.c_str(),
                    kChildStyle | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, window_, 2, instance);
    controls_.completeLabel = {complete, lookOf(design::kCompleteLabel, design::kInactiveTitleText,
                                                design::kBlack, &completeFont())};
    HWND seconds = createChild(0, L"STATIC", L"", kChildStyle | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                               window_, 3, instance);
    controls_.secondsLabel = {seconds, lookOf(design::kSecondsLabel, design::kInactiveTitleText,
                                              design::kButtonText, &secondsFont())};
    // The labels lie under the picture box where the two overlap.
    for (HWND label : {seconds, complete}) {
        SetWindowPos(label, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// Works in two passes, both at dpi_: first the outer size as reckoned, then a correction by what
// the client area really measures. Each pass moves nothing and is skipped when the size is already
// right.
void frmmain::fitClientArea() {
    const SIZE size = frameSize(dpi_);
    RECT outer{};
    GetWindowRect(window_, &outer);
    if (outer.right - outer.left != size.cx || outer.bottom - outer.top != size.cy) {
        SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A menu bar of another height than the one reckoned with: correct by the difference.
    RECT client{};
    GetClientRect(window_, &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height. If 300
    // pixels are wanted and a second menu row leaves 280, missingHeight is 20 and the window grows
    // by 20; a negative value shrinks it.
    const int missingWidth = twipsToPixels(design::kClientWidth, dpi_) - client.right;
    const int missingHeight = twipsToPixels(design::kClientHeight, dpi_) - client.bottom;
    if (missingWidth != 0 || missingHeight != 0) {
        // Read again, since the first pass may have changed the outer size.
        GetWindowRect(window_, &outer);
        SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + missingWidth,
                     outer.bottom - outer.top + missingHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Centres once more, because fitClientArea() keeps the top left corner and lets the window grow or
// shrink to the right and below.
void frmmain::show() {
    RECT outer{};
    GetWindowRect(window_, &outer);
    const SIZE size{outer.right - outer.left, outer.bottom - outer.top};
    const POINT place = centredOn(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), size);
    if (place.x != outer.left || place.y != outer.top) {
        SetWindowPos(window_, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ShowWindow(window_, SW_SHOW);
    // Paints at once instead of waiting for run() to fetch the paint message.
    UpdateWindow(window_);
}

// False when the program has already ended in the Load handler, so there is nothing to show or
// run.
bool frmmain::load() {
    dispatch(Event::Load);
    return !events_->ended();
}

int frmmain::run() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // No timer of the program's windows has a callback: a timer message to one of them that
        // names one was posted by another program, with any address in it, which dispatching it
        // would call.
        if (message.message == WM_TIMER && message.lParam != 0 &&
            (message.hwnd == window_ || IsChild(window_, message.hwnd) != 0)) {
            continue;
        }
        if (runtime_->keys().handle(message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return events_->exitCode();
}

// After the end, late events such as a waiting tick are ignored. When raise() returns false the
// window is destroyed, which leads through WM_DESTROY and PostQuitMessage to the end of run(). The
// window is tested first because the handler may have closed it itself.
void frmmain::dispatch(Event event, std::int16_t index) {
    if (events_->ended()) {
        return;
    }
    if (!events_->raise(event, index) && IsWindow(window_) != 0) {
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK frmmain::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The window's own creation, once: a WM_NCCREATE that another program posts later finds
    // the window made.
    if (message == WM_NCCREATE && GetWindowLongPtrW(hwnd, GWLP_USERDATA) == 0) {
        if (const auto* create = platform::win32::messageData<CREATESTRUCTW>(lParam)) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
    }
    auto* self = reinterpret_cast<frmmain*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr || !self->runtime_) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    try {
        return self->handle(message, wParam, lParam);
    } catch (const std::exception&) {
        // Only the drawing code gets here (a colour that no longer resolves): draw nothing.
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void frmmain::followContrast() {
    // The high-contrast setting or the system's colours, at start and whenever they change:
    // drawn again when the scheme or its colours changed.
    if (runtime_->colourScheme().follow() && IsWindow(window_) != 0) {
        RedrawWindow(window_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}

BOOL frmmain::onEraseBkgnd(HWND hwnd, HDC dc) {
    if (runtime_->painter().eraseBackground(hwnd, dc)) {
        return TRUE;
    }
    return FORWARD_WM_ERASEBKGND(hwnd, dc, DefWindowProcW);
}

HBRUSH frmmain::onCtlColorStatic(HWND /*hwnd*/, HDC dc, HWND label, int /*type*/) {
    return runtime_->painter().labelColours(label, dc);
}

void frmmain::onCommand(HWND hwnd, int id, HWND control, UINT code) {
    // A menu command: no control, no notification code.
    if (code == 0 && control == nullptr) {
        switch (id) {
        case kTwin20:
            dispatch(Event::Twin20);
            return;
        case kTwin36:
            dispatch(Event::Twin36);
            return;
        case kExit1:
            dispatch(Event::Exit);
            return;
        default:
            break;
        }
    }
    FORWARD_WM_COMMAND(hwnd, id, control, code, DefWindowProcW);
}

void frmmain::onClose(HWND hwnd) {
    // During the judgement pause (the close box, the system menu's Close, Alt+F4, a WM_CLOSE
    // from another program): the close waits for the judgement and then goes ahead of
    // everything else that waits.
    if (events_->pausing()) {
        dispatch(Event::Close);
        return;
    }
    FORWARD_WM_CLOSE(hwnd, DefWindowProcW);
}

void frmmain::onDestroy(HWND /*hwnd*/) {
    // Closed while a handler runs (under its message box): what waits for the handler would
    // only run into a closed window, and the close drops it.
    if (events_->busy()) {
        events_->raise(Event::Close);
    }
    PostQuitMessage(events_->exitCode());
}

bool frmmain::onDpiChanged(WPARAM wParam, LPARAM lParam) {
    // Only the system's own: the DPI that the window has now, new to it, and a place for it on
    // a screen. Another program may post this message with anything in it.
    const int dpi = HIWORD(wParam);
    const auto* suggested = platform::win32::messageData<RECT>(lParam);
    if (suggested == nullptr || dpi != LOWORD(wParam) || dpi == dpi_ || dpi != windowDpi(window_) ||
        suggested->right <= suggested->left || suggested->bottom <= suggested->top ||
        MonitorFromRect(suggested, MONITOR_DEFAULTTONULL) == nullptr) {
        return false;
    }
    dpi_ = dpi;
    runtime_->setDpi(dpi_);
    SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    fitClientArea();
    return true;
}

LRESULT frmmain::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        HANDLE_MSG(window_, WM_ERASEBKGND, onEraseBkgnd);
        HANDLE_MSG(window_, WM_CTLCOLORSTATIC, onCtlColorStatic);
        HANDLE_MSG(window_, WM_COMMAND, onCommand);
        HANDLE_MSG(window_, WM_CLOSE, onClose);
        HANDLE_MSG(window_, WM_DESTROY, onDestroy);
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
        // The high-contrast setting (SPI_SETHIGHCONTRAST) or the system's colours changed; the
        // message goes on to DefWindowProc as it came.
        followContrast();
        break;
    case WM_TIMER:
        // The whole wParam is the timer's id.
        if (wParam == platform::win32::kTimerId) {
            runtime_->timerFired();
            return 0;
        }
        if (wParam == platform::win32::kPauseTimerId) {
            runtime_->pauseFired();
            return 0;
        }
        break;
    case WM_DPICHANGED:
        // No cracker: the suggested place is read through messageData.
        if (onDpiChanged(wParam, lParam)) {
            return 0;
        }
        break;
    case WM_GETOBJECT: {
        LRESULT object = 0;
        if (runtime_->access().announcementObject(wParam, lParam, object)) {
            return object;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

} // namespace window::win32
