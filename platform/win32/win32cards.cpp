// The cards of the Win32 runtime services: their window classes, making and destroying them,
// their painting and their clicks.
#include "platform/fault.h"
#include "platform/win32/messagedata.h"
#include "platform/win32/win32internal.h"
#include "platform/win32/win32runtime.h"
#include "platform/win32/wintext.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace platform::win32 {

using detail::cardText;
using detail::kApplyLayout;
using detail::kCardAction;

namespace {

const wchar_t kPictureBoxClass[] = L"LumenPictureBox";
const wchar_t kCardClass[] = L"LumenCard";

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
            // Only a card of this board asks to be drawn; another program may post this
            // message with anything in it.
            if (const auto* item = messageData<DRAWITEMSTRUCT>(lParam);
                item != nullptr && item->CtlType == ODT_BUTTON && IsWindow(item->hwndItem) != 0 &&
                GetParent(item->hwndItem) == hwnd &&
                static_cast<UINT>(GetWindowLongPtrW(item->hwndItem, GWLP_ID)) == item->CtlID) {
                try {
                    runtime->drawCard(*item);
                    return TRUE;
                } catch (const std::exception&) {
                    // A window that another program put on the board: not a card to draw.
                }
            }
            break;
        case WM_NCPAINT:
            runtime->drawPictureEdge(hwnd);
            return 0;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) {
                runtime->cardCommand(LOWORD(wParam));
                return 0;
            }
            break;
        case kApplyLayout:
            runtime->postedLayout();
            return 0;
        case kCardAction:
            runtime->cardAction(wParam);
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The system's button, which the cards are.
WNDPROC g_buttonProc = nullptr;

LRESULT CALLBACK cardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETOBJECT) {
        auto* runtime =
            reinterpret_cast<Win32Runtime*>(GetWindowLongPtrW(GetParent(hwnd), GWLP_USERDATA));
        LRESULT object = 0;
        if (runtime != nullptr && runtime->accessibleObject(hwnd, wParam, lParam, object)) {
            return object;
        }
    }
    return CallWindowProcW(g_buttonProc, hwnd, message, wParam, lParam);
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
        // And one that serves screen readers the program's own object of a card.
        g_buttonProc = windowClass.lpfnWndProc;
        windowClass.lpfnWndProc = cardProc;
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
        card =
            CreateWindowExW(0, cardClass(instance), caption.c_str(), style,
                            twipsToPixels(look.left, dpi_), twipsToPixels(look.top, dpi_),
                            twipsToPixels(look.width, dpi_), twipsToPixels(look.height, dpi_),
                            controls_.picture.hwnd, reinterpret_cast<HMENU>(id), instance, nullptr);
        if (card == nullptr) {
            throw Fault(cardText(index) + " cannot be created");
        }
        entries_[card].look = look;
        applyFont(card, false);
    }
    cards_.put(index, card);
    // A new card, and so a new accessible object, even in a window that served another card.
    lives_.at(static_cast<std::size_t>(index)) =
        std::make_shared<const CardLife>(CardLife{index, ++lastSerial_});
    NotifyWinEvent(EVENT_OBJECT_CREATE, card, OBJID_CLIENT, CHILDID_SELF);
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
    // The objects that screen readers hold for the card are disconnected from now on.
    lives_.at(static_cast<std::size_t>(index)).reset();
    NotifyWinEvent(EVENT_OBJECT_DESTROY, doomed, OBJID_CLIENT, CHILDID_SELF);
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

void Win32Runtime::drawCard(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    // In a high-contrast scheme flat, with an edge of one colour; else raised (sunken while
    // pressed) in the design's colours.
    const bool highContrast = isHighContrast(scheme_);
    const SurfaceColours colours = coloursOf(item.hwndItem);
    const int edge = MulDiv(kContrastEdgePixels, dpi_, USER_DEFAULT_SCREEN_DPI);
    FillRect(dc, &area, brushOf(item.hwndItem));
    if (highContrast) {
        detail::frame(dc, area, edge, detail::colorRefOf(colours.edge));
    } else {
        drawEdge(dc, area, !pressed);
    }

    RECT textArea = area;
    InflateRect(&textArea, -2, -2);
    if (pressed && !highContrast) {
        OffsetRect(&textArea, 1, 1);
    }
    const std::wstring text = windowText(item.hwndItem);
    auto* font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, detail::colorRefOf(colours.text));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textArea,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (previous != nullptr) {
        SelectObject(dc, previous);
    }
    if ((item.itemState & ODS_FOCUS) != 0) {
        RECT focus = area;
        if (highContrast) {
            // A ring as wide as the edge, one edge's width inside it.
            InflateRect(&focus, -2 * edge, -2 * edge);
            detail::frame(dc, focus, edge, detail::colorRefOf(colours.edge));
        } else {
            InflateRect(&focus, -4, -4);
            DrawFocusRect(dc, &focus);
        }
    }
}

bool Win32Runtime::takesPress(std::int16_t index) {
    return cardExists(index) && visible(Control{ControlKind::Card, index}) != kFalse;
}

void Win32Runtime::cardCommand(int id) {
    // Handed to the event wiring as it comes, in the pause too: the wiring decides whether the
    // card takes it (it shows, and the board it was made on is still dealt) when it runs.
    const int index = id - kFirstCardId;
    if (index < 1 || index > cards_.kLast || !cardClick_) {
        return;
    }
    const std::uint64_t applied = layoutsApplied_;
    cardClick_(static_cast<std::int16_t>(index));
    layoutAfterHandler(applied);
}

HRESULT Win32Runtime::pressCard(const CardLife& life) {
    if (!takesPress(life.index)) {
        return E_FAIL;
    }
    if (PostMessageW(controls_.picture.hwnd, kCardAction, static_cast<WPARAM>(life.serial), 0) ==
        0) {
        return E_FAIL;
    }
    return S_OK;
}

void Win32Runtime::cardAction(WPARAM serial) {
    // The press names the card it was made on: if that card has gone before the press came
    // out of the queue (a deal handled first), no card of the new board takes it.
    for (const auto& life : lives_) {
        if (life && life->serial == static_cast<std::uint64_t>(serial)) {
            if (cardClick_) {
                const std::uint64_t applied = layoutsApplied_;
                cardClick_(life->index);
                layoutAfterHandler(applied);
            }
            return;
        }
    }
}

} // namespace platform::win32
