// Win32 implementation of the runtime services.
#include "platform/win32/win32runtime.h"

#include "platform/fault.h"
#include "platform/twips.h"
#include "platform/win32/wintext.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <oleacc.h>
#include <vector>

namespace platform::win32 {

namespace {

constexpr std::uint32_t kSystemColourFlag = 0x8000'0000U;
// The highest system colour index that GetSysColor knows (COLOR_MENUBAR).
constexpr std::uint32_t kLastSystemColour = 30;
// Applies the pending layout; posted when the first change of a handler is recorded.
constexpr UINT kApplyLayout = WM_APP + 2;

const wchar_t kPictureBoxClass[] = L"LumenPictureBox";
const wchar_t kCardClass[] = L"LumenCard";
const wchar_t kFaceDownName[] = L"Face-down card";

// A function of a system library, or null.
template <typename Function> Function systemFunction(HMODULE library, const char* name) {
    if (library == nullptr) {
        return nullptr;
    }
    // Through the generic function type, which any function pointer converts to and from.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

std::string cardText(std::int16_t index) {
    return "Card " + std::to_string(index);
}

RECT clientRect(HWND hwnd) {
    RECT area{};
    GetClientRect(hwnd, &area);
    return area;
}

LRESULT CALLBACK pictureBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* runtime = reinterpret_cast<Win32Runtime*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (runtime != nullptr) {
        switch (message) {
        case WM_ERASEBKGND:
            if (runtime->eraseBackground(hwnd, reinterpret_cast<HDC>(wParam))) {
                return 1;
            }
            break;
        case WM_DRAWITEM:
            runtime->drawCard(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) {
                runtime->cardCommand(LOWORD(wParam));
                return 0;
            }
            break;
        case kApplyLayout:
            runtime->applyLayout();
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

const wchar_t* cardClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, kCardClass, &existing) == 0) {
        // A push button that takes every click as a click: the system's owner-drawn button
        // turns a second click soon after the first into a double-click notification, which
        // would lose clicks made quickly one after another (or queued during the pause).
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        if (GetClassInfoExW(nullptr, L"BUTTON", &windowClass) == 0) {
            throw Fault("The button class is missing");
        }
        windowClass.style &= ~static_cast<UINT>(CS_DBLCLKS);
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kCardClass;
        if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            throw Fault("The card class cannot be registered");
        }
    }
    return kCardClass;
}

const wchar_t* pictureBoxClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, kPictureBoxClass, &existing) == 0) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = pictureBoxProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kPictureBoxClass;
        if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            throw Fault("The picture box class cannot be registered");
        }
    }
    return kPictureBoxClass;
}

COLORREF toColorRef(Colour colour) {
    const auto word = static_cast<std::uint32_t>(colour);
    if ((word & kSystemColourFlag) != 0) {
        const std::uint32_t index = word & ~kSystemColourFlag;
        if (index > kLastSystemColour) {
            throw Fault("Unknown system colour " + std::to_string(index));
        }
        return GetSysColor(static_cast<int>(index));
    }
    if ((word & 0xFF00'0000U) != 0) {
        throw Fault("Invalid colour word " + std::to_string(word));
    }
    return static_cast<COLORREF>(word);
}

int twipsToPixels(double twips, int dpi) {
    return static_cast<int>(std::lround(twips / platform::kTwipsPerPixel * dpi / 96.0));
}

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
}

IAccPropServices* Win32Runtime::accessibility() {
    // Screen readers: the names of the cards, from the first card made on. COM and its library
    // are loaded then, not at start-up, which they would slow down for nothing on screen.
    // Without the service the cards keep their captions as their names.
    if (!accessibilityTried_) {
        accessibilityTried_ = true;
        HMODULE com = LoadLibraryW(L"ole32.dll");
        const auto initialise = systemFunction<HRESULT(WINAPI*)(LPVOID, DWORD)>(com, "CoInitializeEx");
        const auto create = systemFunction<HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*)>(
            com, "CoCreateInstance");
        uninitialise_ = systemFunction<void(WINAPI*)()>(com, "CoUninitialize");
        if (initialise == nullptr || create == nullptr || uninitialise_ == nullptr) {
            return nullptr;
        }
        comStarted_ = SUCCEEDED(initialise(nullptr, COINIT_APARTMENTTHREADED));
        void* services = nullptr;
        if (SUCCEEDED(create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IAccPropServices, &services))) {
            accessibility_ = static_cast<IAccPropServices*>(services);
        }
    }
    return accessibility_;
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
    }
    for (auto& [hwnd, entry] : entries_) {
        if (entry.brush != nullptr) {
            DeleteObject(entry.brush);
        }
    }
    for (auto& [face, font] : fonts_) {
        DeleteObject(font);
    }
    if (accessibility_ != nullptr) {
        accessibility_->Release();
    }
    if (comStarted_) {
        uninitialise_();
    }
}

// --- cards -----------------------------------------------------------------------------------

HWND Win32Runtime::existingCard(std::int16_t index) const {
    return cards_.existing(index);
}

Control Win32Runtime::card(std::int16_t index) {
    existingCard(index);
    return Control{ControlKind::Card, index};
}

bool Win32Runtime::cardExists(std::int16_t index) const {
    return cards_.exists(index);
}

HWND Win32Runtime::cardWindow(std::int16_t index) const {
    return cards_.get(index);
}

void Win32Runtime::createCard(std::int16_t index) {
    cards_.checkNew(index);
    holdBoard();
    cardsChanged_ = true;
    const HWND model = controls_.cardTemplate.hwnd;
    const std::wstring caption = windowText(model);
    const Look look = entries_.at(model).look; // a copy: adding the card may move the entries
    const auto id = static_cast<LONG_PTR>(kFirstCardId + index);
    HWND card = nullptr;
    while (card == nullptr && !spare_.empty()) {
        card = spare_.back();
        spare_.pop_back();
        if (IsWindow(card) == 0) { // closed from outside since
            forget(card);
            card = nullptr;
        }
    }
    if (card != nullptr) {
        // The window of a card destroyed before, without an id and hidden or about to be: it
        // becomes this card, with the template's caption and look, and hidden as made.
        SetWindowLongPtrW(card, GWLP_ID, id);
        if (windowText(card) != caption && SetWindowTextW(card, caption.c_str()) == 0) {
            throw Fault(cardText(index) + " cannot be created");
        }
        Entry& entry = entries_[card];
        entry.look = look;
        entry.placePending = true;
        entry.shownPending = shownNow(card) ? Shown::Hide : Shown::Unchanged;
        markPending(card, entry);
    } else {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(model, GWL_STYLE)) &
                           ~static_cast<DWORD>(WS_VISIBLE);
        auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(model, GWLP_HINSTANCE));
        card = CreateWindowExW(0, cardClass(instance), caption.c_str(), style,
                               twipsToPixels(look.left, dpi_), twipsToPixels(look.top, dpi_),
                               twipsToPixels(look.width, dpi_), twipsToPixels(look.height, dpi_),
                               controls_.picture.hwnd, reinterpret_cast<HMENU>(id), instance,
                               nullptr);
        if (card == nullptr) {
            throw Fault(cardText(index) + " cannot be created");
        }
        entries_[card].look = look;
        applyFont(card, false);
    }
    cards_.put(index, card);
    nameForScreenReaders(card, caption);
}

void Win32Runtime::destroyCard(std::int16_t index) {
    HWND doomed = cards_.take(index);
    if (IsWindow(doomed) == 0) {
        // The window has gone some other way.
        forget(doomed);
        throw Fault(cardText(index) + " cannot be destroyed");
    }
    holdBoard();
    cardsChanged_ = true;
    if (accessibility_ != nullptr) {
        MSAAPROPID name = PROPID_ACC_NAME;
        accessibility_->ClearHwndProps(doomed, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                       &name, 1);
    }
    // Its window is kept, hidden and without an id, for the next card made: making and
    // destroying a window costs far more than moving one. It is hidden with the layout, so that
    // a card made again in the same handler is only moved; until then its board paints nothing.
    if (GetFocus() == doomed) {
        SetFocus(controls_.window);
    }
    SetWindowLongPtrW(doomed, GWLP_ID, 0);
    Entry& entry = entryOf(doomed);
    entry.placePending = false;
    entry.shownPending = shownNow(doomed) ? Shown::Hide : Shown::Unchanged;
    if (entry.shownPending == Shown::Unchanged) {
        pending_.erase(std::remove(pending_.begin(), pending_.end(), doomed), pending_.end());
    } else {
        markPending(doomed, entry);
    }
    spare_.push_back(doomed);
}

void Win32Runtime::forget(HWND gone) {
    pending_.erase(std::remove(pending_.begin(), pending_.end(), gone), pending_.end());
    if (const auto found = entries_.find(gone); found != entries_.end()) {
        if (found->second.brush != nullptr) {
            DeleteObject(found->second.brush);
        }
        entries_.erase(found);
    }
}

void Win32Runtime::nameForScreenReaders(HWND card, const std::wstring& caption) {
    if (accessibility() == nullptr) {
        return;
    }
    const std::wstring name = accessibleName(caption);
    accessibility_->SetHwndPropStr(card, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                   PROPID_ACC_NAME, name.c_str());
}

std::wstring Win32Runtime::accessibleName(const std::wstring& caption) {
    return caption.empty() ? std::wstring(kFaceDownName) : caption;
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
    if (windowText(hwnd) == text) {
        return;
    }
    if (SetWindowTextW(hwnd, text.c_str()) == 0) {
        throw Fault("The caption cannot be set");
    }
    if (control.kind == ControlKind::Card) {
        nameForScreenReaders(hwnd, text);
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

std::string Win32Runtime::caption(Control control) {
    return narrow(windowText(windowOf(control)));
}

void Win32Runtime::setBackColor(Control control, Colour colour) {
    HWND hwnd = windowOf(control);
    toColorRef(colour); // a colour word that names no colour is a fault here, not when drawn
    Entry& entry = entryOf(hwnd);
    if (entry.look.back == colour) {
        return;
    }
    entry.look.back = colour;
    InvalidateRect(hwnd, nullptr, TRUE);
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

void Win32Runtime::applyLayout() {
    layoutPosted_ = false;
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
    if (boardDue && cardsChanged_ && !boardHeld_ &&
        entryOf(board).shownPending == Shown::Show) {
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

void Win32Runtime::paintBoardAtOnce() {
    // The board with its frame first: its own area, around its cards.
    HWND board = controls_.picture.hwnd;
    RedrawWindow(board, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ERASENOW);
    // Then every shown card, drawn as it draws itself, through one device context of the
    // board: a window paints one at a time, each with a context and an update of its own.
    struct BoardDc {
        HWND board;
        HDC dc;
        ~BoardDc() {
            if (dc != nullptr) {
                ReleaseDC(board, dc);
            }
        }
    } const painting{board, GetDCEx(board, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS)};
    if (HDC dc = painting.dc; dc != nullptr) {
        const HWND focused = GetFocus();
        for (std::int16_t index = 1; index <= cards_.kLast; ++index) {
            HWND card = cards_.get(index);
            if (card == nullptr || IsWindowVisible(card) == 0) {
                continue;
            }
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_BUTTON;
            item.CtlID = static_cast<UINT>(kFirstCardId + index);
            item.itemAction = ODA_DRAWENTIRE;
            item.itemState = card == focused ? ODS_FOCUS : 0;
            item.hwndItem = card;
            item.hDC = dc;
            GetWindowRect(card, &item.rcItem);
            MapWindowPoints(nullptr, board, reinterpret_cast<POINT*>(&item.rcItem), 2);
            drawCard(item);
        }
    }
    // What the cards would paint is on the screen: nothing is left for them to paint.
    RedrawWindow(board, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME | RDW_ALLCHILDREN);
}

void Win32Runtime::holdBoard() {
    // Cards made and destroyed on a board that shows cost a repaint of the board each; held,
    // the board is painted once, with its cards, when the layout is applied.
    HWND board = controls_.picture.hwnd;
    if (boardHeld_ || IsWindowVisible(board) == 0) {
        return;
    }
    SendMessageW(board, WM_SETREDRAW, FALSE, 0);
    boardHeld_ = true;
    if (!layoutPosted_ && PostMessageW(board, kApplyLayout, 0, 0) != 0) {
        layoutPosted_ = true;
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

HFONT Win32Runtime::fontFor(const FontFace* face) {
    if (const auto found = fonts_.find(face); found != fonts_.end()) {
        return found->second;
    }
    const int height = -static_cast<int>(std::lround(face->points * dpi_ / 72.0));
    HFONT font = CreateFontW(height, 0, 0, 0, face->bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face->face.c_str());
    if (font == nullptr) {
        throw Fault("The font cannot be made");
    }
    fonts_.emplace(face, font);
    return font;
}

void Win32Runtime::applyFont(HWND hwnd, bool redraw) {
    const Look& look = entryOf(hwnd).look;
    if (look.font != nullptr) {
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(look.font)),
                     redraw ? TRUE : FALSE);
    }
}

void Win32Runtime::setDpi(int dpi) {
    if (dpi == dpi_) {
        return;
    }
    applyLayout();
    dpi_ = dpi;
    std::vector<HFONT> old;
    for (auto& [face, font] : fonts_) {
        old.push_back(font);
    }
    fonts_.clear();
    for (auto& [hwnd, entry] : entries_) {
        if (hwnd != controls_.window) {
            place(hwnd);
            applyFont(hwnd);
        }
    }
    for (HFONT font : old) {
        DeleteObject(font);
    }
}

// --- drawing ---------------------------------------------------------------------------------

HBRUSH Win32Runtime::brushOf(HWND hwnd) {
    Entry& entry = entryOf(hwnd);
    const COLORREF colour = toColorRef(entry.look.back);
    if (entry.brush == nullptr || entry.brushColour != colour) {
        if (entry.brush != nullptr) {
            DeleteObject(entry.brush);
        }
        entry.brush = CreateSolidBrush(colour);
        entry.brushColour = colour;
    }
    return entry.brush;
}

bool Win32Runtime::eraseBackground(HWND hwnd, HDC dc) {
    if (entries_.find(hwnd) == entries_.end()) {
        return false;
    }
    const RECT area = clientRect(hwnd);
    FillRect(dc, &area, brushOf(hwnd));
    return true;
}

HBRUSH Win32Runtime::labelColours(HWND label, HDC dc) {
    const Entry& entry = entryOf(label);
    SetTextColor(dc, toColorRef(entry.look.text));
    SetBkColor(dc, toColorRef(entry.look.back));
    SetBkMode(dc, OPAQUE);
    return brushOf(label);
}

void Win32Runtime::drawCard(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &area, brushOf(item.hwndItem));
    DrawEdge(dc, &area, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

    RECT textArea = area;
    InflateRect(&textArea, -2, -2);
    if (pressed) {
        OffsetRect(&textArea, 1, 1);
    }
    const std::wstring text = windowText(item.hwndItem);
    auto* font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textArea,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (previous != nullptr) {
        SelectObject(dc, previous);
    }
    if ((item.itemState & ODS_FOCUS) != 0) {
        RECT focus = area;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

// --- events ----------------------------------------------------------------------------------

void Win32Runtime::cardCommand(int id) {
    const int index = id - kFirstCardId;
    if (index < 1 || index > 36 || !cardExists(static_cast<std::int16_t>(index))) {
        return;
    }
    if (cardClick_) {
        cardClick_(static_cast<std::int16_t>(index));
    }
    applyLayout();
}

bool Win32Runtime::handleCardKey(const MSG& message) {
    if (message.message != WM_KEYDOWN) {
        return false;
    }
    if (message.wParam == VK_RETURN) {
        HWND focused = GetFocus();
        for (std::int16_t index = 1; index <= cards_.kLast; ++index) {
            if (cards_.exists(index) && cards_.get(index) == focused) {
                SendMessageW(focused, BM_CLICK, 0, 0);
                return true;
            }
        }
        return false;
    }
    if (message.wParam != VK_TAB) {
        return false;
    }
    std::vector<HWND> shown;
    for (std::int16_t index = 1; index <= cards_.kLast; ++index) {
        HWND card = cards_.get(index);
        if (card != nullptr && IsWindowVisible(card) != 0) {
            shown.push_back(card);
        }
    }
    if (shown.empty()) {
        return true;
    }
    // Reading order: row by row from the top, each row from the left.
    std::sort(shown.begin(), shown.end(), [this](HWND first, HWND second) {
        const Look& a = entries_.at(first).look;
        const Look& b = entries_.at(second).look;
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    const bool backwards = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const auto current = std::find(shown.begin(), shown.end(), GetFocus());
    std::size_t next = 0;
    if (current == shown.end()) {
        next = backwards ? shown.size() - 1 : 0;
    } else {
        const auto at = static_cast<std::size_t>(current - shown.begin());
        next = backwards ? (at + shown.size() - 1) % shown.size() : (at + 1) % shown.size();
    }
    SetFocus(shown[next]);
    return true;
}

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

// --- window-wide services ----------------------------------------------------------------------

void Win32Runtime::unloadWindow() {
    timerEnabled_ = false;
    KillTimer(controls_.window, kTimerId);
    if (DestroyWindow(controls_.window) == 0) {
        throw Fault("The window cannot be closed");
    }
}

void Win32Runtime::messageBox(const std::string& text) {
    applyLayout();
    const std::wstring wide = widen(text);
    if (MessageBoxW(controls_.window, wide.c_str(), controls_.boxCaption.c_str(), MB_OK) == 0) {
        throw Fault("The message box cannot be shown");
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
